import {
  exists,
  forgetDeletedSpace,
  listDeletedSpaces,
  restoreDeletedSpace,
} from "$host";
import { spaceFilePath } from "$storage/spaces.js";
import { moveSelection } from "../quick-switcher.js";
import { handleHistoryKeydown } from "./history-keys.js";
import { freeRestoredName } from "./restored-name.js";

/**
 * The "Recently deleted" overlay of the spaces list: the deleted spaces whose last text is
 * kept, the most recently deleted first, and the one selected.
 */
export class DeletedSpacesControl {
  open = $state(false);
  /** @type {import("$host/history.js").DeletedSpace[]} */
  spaces = $state.raw([]);
  selected = $state(0);
  // Whether the deleted spaces could not be listed.
  failed = $state(false);
  // The moment the overlay opened, which the times of deletion are told against.
  openedAt = $state(0);

  #opening = false;
  #busy = false;
  #onRestored;

  /** @param {{ onRestored: (name: string) => void }} list called with the restored space's name */
  constructor({ onRestored }) {
    this.#onRestored = onRestored;
  }

  async show() {
    if (this.open || this.#opening) {
      return;
    }
    this.#opening = true;
    try {
      let spaces = [];
      let failed = false;
      try {
        spaces = await listDeletedSpaces();
      } catch (error) {
        console.error("Error listing the deleted spaces:", error);
        failed = true;
      }
      this.spaces = spaces;
      this.failed = failed;
      this.selected = 0;
      this.openedAt = Date.now();
      this.open = true;
    } finally {
      this.#opening = false;
    }
  }

  close() {
    this.open = false;
    this.spaces = [];
  }

  /** @param {number} index */
  select(index) {
    if (index >= 0 && index < this.spaces.length) {
      this.selected = index;
    }
  }

  /** @param {number} step */
  move(step) {
    this.select(moveSelection(this.selected, step, this.spaces.length));
  }

  /**
   * Writes the deleted space at `index` back under its name, or the first free restored name
   * ("<name> (restored)", "<name> (restored 2)", ...), then closes and names it to the list.
   * @param {number} index
   */
  restore(index) {
    const space = this.spaces[index];
    return this.#whileFree(space, async () => {
      let name;
      try {
        name = await freeRestoredName(space.name, (candidate) =>
          exists(spaceFilePath(candidate)),
        );
        await restoreDeletedSpace(space.id, spaceFilePath(name));
      } catch (error) {
        console.error("Error restoring space:", error);
        alert("Error restoring space");
        return;
      }
      this.close();
      this.#onRestored(name);
    });
  }

  /**
   * Removes the deleted space at `index` and its versions for good, once the user agrees.
   * @param {number} index
   */
  forget(index) {
    const space = this.spaces[index];
    return this.#whileFree(space, async () => {
      if (
        !confirm(
          `Are you sure you want to delete the space "${space.name}" forever?`,
        )
      ) {
        return;
      }
      try {
        await forgetDeletedSpace(space.id);
      } catch (error) {
        console.error("Error deleting space forever:", error);
        alert("Error deleting space");
        return;
      }
      this.spaces = this.spaces.filter((entry) => entry !== space);
      this.selected = Math.min(
        this.selected,
        Math.max(0, this.spaces.length - 1),
      );
    });
  }

  /** @param {KeyboardEvent} event */
  handleKeydown(event) {
    handleHistoryKeydown(event, this);
  }

  /**
   * Runs `action` on a listed space unless another action is under way.
   * @param {import("$host/history.js").DeletedSpace | undefined} space
   * @param {() => Promise<void>} action
   */
  async #whileFree(space, action) {
    if (space === undefined || this.#busy) {
      return;
    }
    this.#busy = true;
    try {
      await action();
    } finally {
      this.#busy = false;
    }
  }
}
