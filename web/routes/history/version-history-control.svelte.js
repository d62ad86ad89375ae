import { listVersions, readVersionText } from "$host";
import { moveSelection } from "../quick-switcher.js";
import { spaceTextBlocks } from "./block-text.js";
import { handleHistoryKeydown } from "./history-keys.js";
import { restoreVersion } from "./restore-version.js";
import { diffRows } from "./version-diff.js";

/** How many versions' texts and compared rows are kept while the overlay is open. */
export const CACHED_VERSIONS = 4;

/**
 * @typedef {{
 *   path: string,
 *   blocks: string[],
 *   flush: () => Promise<boolean>,
 *   replace: (text: string) => void,
 * }} HistorySpace
 * The open space as its history sees it: its file, the blocks of the text shown, what saves its
 * edits (resolving whether they are on disk) and what puts a text in its editor.
 * @typedef {{ text: Promise<string>, rows: import("./version-diff.js").DiffRow[] | null }} CachedVersion
 */

/**
 * The "History" overlay of the space page: the open space's versions, newest first, the one
 * selected and its text compared with the text shown.
 */
export class VersionHistoryControl {
  open = $state(false);
  /** @type {import("$host/history.js").SpaceVersion[]} */
  versions = $state.raw([]);
  selected = $state(0);
  // Whether the versions could not be listed.
  failed = $state(false);
  // The moment the overlay opened, which the times of the versions are told against.
  openedAt = $state(0);
  /** @type {{ id: number, rows: import("./version-diff.js").DiffRow[] | null } | null} rows null when the version could not be read */
  preview = $state.raw(null);

  /** @type {HistorySpace | null} */
  #space = null;
  /** @type {Map<number, CachedVersion>} least recently used first */
  #cache = new Map();
  #opening = false;
  #restoring = false;
  // Counts the previews asked for, so that only the last one asked is shown.
  #previewCount = 0;
  #openSpace;
  #onClose;

  /**
   * @param {{ openSpace: () => Promise<HistorySpace | null>, onClose: () => void }} space
   * `openSpace` saves what is pending and gives the space, or null when none is open;
   * `onClose` follows every closing.
   */
  constructor({ openSpace, onClose }) {
    this.#openSpace = openSpace;
    this.#onClose = onClose;
  }

  async show() {
    if (this.open || this.#opening) {
      return;
    }
    this.#opening = true;
    try {
      const space = await this.#openSpace();
      if (space === null) {
        return;
      }
      let versions = [];
      let failed = false;
      try {
        versions = await listVersions(space.path);
      } catch (error) {
        console.error("Error listing the versions of the space:", error);
        failed = true;
      }
      this.#space = space;
      this.#cache.clear();
      this.versions = versions;
      this.failed = failed;
      this.selected = 0;
      this.preview = null;
      this.openedAt = Date.now();
      this.open = true;
      this.#showPreview();
    } finally {
      this.#opening = false;
    }
  }

  close() {
    if (!this.open) {
      return;
    }
    this.open = false;
    this.#space = null;
    this.#cache.clear();
    this.#previewCount += 1;
    this.versions = [];
    this.preview = null;
    this.#onClose();
  }

  /** @param {number} index */
  select(index) {
    if (index !== this.selected && index >= 0 && index < this.versions.length) {
      this.selected = index;
      this.#showPreview();
    }
  }

  /** @param {number} step */
  move(step) {
    this.select(moveSelection(this.selected, step, this.versions.length));
  }

  /** Restores the selected version. */
  restoreSelected() {
    return this.restore(this.selected);
  }

  /**
   * Puts the version at `index` in the editor (see `restoreVersion`) and closes, also when a
   * save failed: the page tells that failure, with the text in the window. A version that cannot
   * be read is told and leaves the overlay open.
   * @param {number} index
   */
  async restore(index) {
    const version = this.versions[index];
    const space = this.#space;
    if (version === undefined || space === null || this.#restoring) {
      return;
    }
    this.#restoring = true;
    try {
      await restoreVersion({
        flush: space.flush,
        readText: () => this.#cached(version.id).text,
        replace: space.replace,
      });
      if (this.#space === space) {
        this.close();
      }
    } catch (error) {
      console.error("Error restoring a version of the space:", error);
      alert("Error restoring the version");
    } finally {
      this.#restoring = false;
    }
  }

  /** @param {KeyboardEvent} event */
  handleKeydown(event) {
    handleHistoryKeydown(event, this);
  }

  /**
   * The version's entry in the cache, read when it is not there; the least recently used
   * entry beyond `CACHED_VERSIONS` is dropped, and so is one whose read fails.
   * @param {number} id
   */
  #cached(id) {
    let entry = this.#cache.get(id);
    if (entry === undefined) {
      const text = readVersionText(id);
      /** @type {CachedVersion} */
      const created = { text, rows: null };
      text.catch(() => {
        if (this.#cache.get(id) === created) {
          this.#cache.delete(id);
        }
      });
      entry = created;
    }
    this.#cache.delete(id);
    this.#cache.set(id, entry);
    for (const oldest of this.#cache.keys()) {
      if (this.#cache.size <= CACHED_VERSIONS) {
        break;
      }
      this.#cache.delete(oldest);
    }
    return entry;
  }

  /** Shows the selected version compared with the text shown, once its text has been read. */
  async #showPreview() {
    const version = this.versions[this.selected];
    const space = this.#space;
    const count = ++this.#previewCount;
    if (version === undefined || space === null) {
      this.preview = null;
      return;
    }
    const entry = this.#cached(version.id);
    let rows = null;
    try {
      const text = await entry.text;
      if (count !== this.#previewCount) {
        return;
      }
      entry.rows ??= diffRows(space.blocks, spaceTextBlocks(text));
      rows = entry.rows;
    } catch (error) {
      if (count !== this.#previewCount) {
        return;
      }
      console.error("Error reading a version of the space:", error);
    }
    this.preview = { id: version.id, rows };
  }
}
