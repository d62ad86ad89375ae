import { tick } from "svelte";
import { setCloseHandler } from "$host";
import {
  replaceContent,
  restoreContent,
  startAtScrollOffset,
  steadyScrollOffset,
} from "$editor";
import {
  isOverlayOpen,
  overlayWasOpen,
  snapshotOverlays,
} from "$overlay-count/overlay-counter.js";
import { autosave, spaceWriter } from "./space-saving.js";
import {
  createSpaceFile,
  findOutsideChange,
  readSpaceFile,
} from "./space-file.js";
import { saveStatus } from "./save-status.svelte.js";
import {
  readPositionRecord,
  restoredCaret,
  writePositionRecord,
} from "./position-record.js";
import { renameSpace } from "./rename-space.js";
import { deleteSpace } from "./delete-space.js";
import { exportMarkdownFile } from "./export-markdown-file.js";
import { spaceControls } from "./space-controls.svelte.js";
import { documentBlocks } from "../../history/block-text.js";

/** @typedef {import("./space-file.js").SpaceFile} SpaceFile */
/** @typedef {import("@tiptap/core").Editor} TiptapEditor */

/**
 * The space page's state: which space is open and its file, the caret and
 * scroll offset remembered for the next visit, and what the page's buttons,
 * menu and keys do with them.
 */
export class SpacePage {
  /** @type {string | null} null until the address has been read */
  spaceName = $state(null);
  loaded = $state(false);
  fileText = $state.raw("");
  /** @type {SpaceFile | null} */
  file = $state.raw(null);
  /** @type {TiptapEditor | null} */
  editor = $state.raw(null);
  // The text searched for across spaces when that search opened this space.
  searchQuery = $state("");

  #rememberedCaret = 1;
  // A steady offset (see `steadyScrollOffset`), as the position record keeps it.
  #rememberedScroll = 0;
  // The window's offset since it last scrolled, made steady when the record
  // is stored: in a large space that takes a walk over the document.
  #scrolledTo = null;
  // Counts openings, so that a read that ends after a newer opening (or
  // after the page has gone) is ignored.
  #openingCount = 0;
  /** @type {() => void} */
  #cancelStartingScroll = () => {};
  #navigation;
  // The navigation state that carried the search query.
  #searchState;

  /**
   * @param {{ toSpaces: () => void, toRenamedSpace: (name: string) => void }} navigation
   */
  constructor(navigation) {
    this.#navigation = navigation;
  }

  /**
   * Opens the space the address names, unless it is the one already open. A
   * search across spaces that opens the page carries its query in the
   * navigation state; a new such state opens the space again on its query.
   * @param {string} name
   * @param {{ spaceSearchQuery?: string }} [navigationState]
   */
  show(name, navigationState = {}) {
    const searched = navigationState.spaceSearchQuery !== undefined;
    if (
      name !== this.spaceName ||
      (searched && navigationState !== this.#searchState)
    ) {
      this.spaceName = name;
      this.searchQuery = navigationState.spaceSearchQuery ?? "";
      this.#searchState = navigationState;
      this.#open(name);
    }
  }

  /** @param {string} name */
  async #open(name) {
    autosave.saveNow();
    const opening = ++this.#openingCount;
    if (name === "") {
      this.#navigation.toSpaces();
      return;
    }
    this.loaded = false;
    this.fileText = "";
    this.file = null;
    this.editor = null;
    saveStatus.keptVersion = null;
    saveStatus.unreadable = null;
    const spaceFile = createSpaceFile(name);
    let text;
    try {
      // A save of this same space may still be on its way to the file.
      await spaceWriter.idle();
      text = await readSpaceFile(spaceFile);
    } catch {
      if (opening === this.#openingCount) {
        alert("Error loading Space");
        this.#navigation.toSpaces();
      }
      return;
    }
    if (opening === this.#openingCount) {
      this.file = spaceFile;
      this.fileText = text;
      this.loaded = true;
    }
  }

  /**
   * @param {SpaceFile} spaceFile
   * @param {TiptapEditor} instance
   */
  async handleEditorReady(spaceFile, instance) {
    this.editor = instance;
    instance.on("destroy", autosave.saveNow);
    if (this.searchQuery !== "") {
      return;
    }
    if (instance.isEmpty) {
      await tick();
      placeCaretOnceFocused(instance, () =>
        instance.commands.setTextSelection(1),
      );
      return;
    }
    const record = readPositionRecord(localStorage, spaceFile.name);
    if (record === null) {
      if (!isOverlayOpen()) {
        instance.commands.focus("end", { scrollIntoView: true });
      }
      requestAnimationFrame(() => {
        if (!instance.isDestroyed) {
          this.#rememberedCaret = instance.state.selection.from;
        }
      });
      return;
    }
    this.#rememberedCaret = record.cursorPos;
    this.#rememberedScroll = record.scrollY;
    this.#scrolledTo = null;
    await tick();
    placeCaretOnceFocused(instance, () => {
      instance.commands.setTextSelection(
        restoredCaret(record.cursorPos, instance.state.doc.content.size),
      );
      this.#cancelStartingScroll = startAtScrollOffset(
        instance,
        record.scrollY,
      );
    });
  }

  /**
   * @param {SpaceFile} spaceFile
   * @param {TiptapEditor} instance
   */
  handleUpdate(spaceFile, instance) {
    this.#rememberedCaret = instance.state.selection.from;
    autosave.schedule(spaceFile, instance);
  }

  /**
   * The editor shows the file's text converted (or, when it could not read
   * it, an empty document): the text is copied aside before the first save
   * replaces it, and an empty space says why it is empty.
   * @param {SpaceFile} spaceFile
   * @param {string} text
   * @param {boolean} shownEmpty
   */
  handleConvertedContent(spaceFile, text, shownEmpty) {
    spaceFile.originalText = text;
    saveStatus.unreadable = shownEmpty ? spaceFile.name : null;
  }

  /**
   * Shows the text another program has written to the open space's file,
   * when the space has no edits of its own still to save; with such edits
   * the next save keeps both versions.
   */
  #takeOutsideChange = () => {
    const { file, editor } = this;
    if (file === null || editor === null || this.#hasUnsavedEdits(file)) {
      return;
    }
    const shownDocument = editor.state.doc;
    spaceWriter
      .run(async () => {
        const outside = await findOutsideChange(file);
        const unchangedHere =
          !editor.isDestroyed &&
          editor.state.doc === shownDocument &&
          !this.#hasUnsavedEdits(file);
        if (outside === null || !unchangedHere) {
          return;
        }
        if (replaceContent(editor, outside.text)) {
          file.originalText = null;
          saveStatus.unreadable = null;
        } else {
          this.handleConvertedContent(file, outside.text, editor.isEmpty);
        }
        file.lastSeen = outside;
      })
      .catch((error) =>
        console.error("Error looking for changes made elsewhere:", error),
      );
  };

  /** @param {SpaceFile} file */
  #hasUnsavedEdits(file) {
    return autosave.isWaiting(file) || spaceWriter.hasUnsaved(file);
  }

  /** Resolves whether the open space's edits are all on disk. */
  #flushSpace() {
    return autosave.flush(this.file);
  }

  #storePositionRecord() {
    if (!this.spaceName) {
      return;
    }
    if (this.#scrolledTo !== null) {
      const { editor } = this;
      this.#rememberedScroll =
        editor && !editor.isDestroyed
          ? steadyScrollOffset(editor, this.#scrolledTo)
          : this.#scrolledTo;
      this.#scrolledTo = null;
    }
    try {
      writePositionRecord(localStorage, this.spaceName, {
        cursorPos: this.#rememberedCaret,
        scrollY: this.#rememberedScroll,
      });
    } catch (error) {
      console.error("Error storing the space's position:", error);
    }
  }

  leave = async () => {
    if (await this.#flushSpace()) {
      this.#navigation.toSpaces();
    }
  };

  /** Saves the edits and the position before the page navigates away. */
  beforeNavigate() {
    autosave.saveNow();
    this.#storePositionRecord();
  }

  /** @param {string} newName */
  rename = (newName) => {
    if (this.file === null) {
      return;
    }
    return renameSpace({
      file: this.file,
      newName,
      flush: () => this.#flushSpace(),
      writer: spaceWriter,
      onRenamed: (name) => {
        this.#navigation.toRenamedSpace(name);
        spaceControls.isMenuActive = false;
      },
    });
  };

  delete = () => {
    if (this.file === null) {
      return;
    }
    return deleteSpace({
      file: this.file,
      flush: () => this.#flushSpace(),
      writer: spaceWriter,
      onDeleted: () => {
        spaceControls.isMenuActive = false;
        this.#navigation.toSpaces();
      },
    });
  };

  exportMarkdownFile = () => exportMarkdownFile(this.editor, this.spaceName);

  /**
   * The open space as its history overlay sees it, once the edits waiting
   * to be saved have been handed to the host, so that the newest version is
   * the text shown; null while no space is shown.
   * @returns {Promise<import("../../history/version-history-control.svelte.js").HistorySpace | null>}
   */
  openHistory = async () => {
    const { file, editor } = this;
    if (file === null || editor === null || editor.isDestroyed) {
      return null;
    }
    await autosave.flush(file);
    if (this.file !== file || editor.isDestroyed) {
      return null;
    }
    return {
      path: file.path,
      blocks: documentBlocks(editor.state.doc),
      flush: () => autosave.flush(file),
      replace: (text) => restoreContent(editor, text),
    };
  };

  /**
   * Starts following the scroll offset, clicks and Escape, and takes over the
   * window's close; returns what undoes that when the page goes.
   */
  attach() {
    let caretFrame;
    const rememberScroll = () => {
      this.#scrolledTo = window.scrollY;
    };
    /** @param {MouseEvent} event */
    const rememberCaretAfterClick = (event) => {
      if (event.button !== 0 && event.button !== 2) {
        return;
      }
      cancelAnimationFrame(caretFrame);
      caretFrame = requestAnimationFrame(() => {
        const editor = this.editor;
        if (editor && !editor.isDestroyed) {
          this.#rememberedCaret = editor.state.selection.from;
        }
      });
    };
    /** @param {KeyboardEvent} event */
    const snapshotOnEscape = (event) => {
      if (event.key === "Escape") {
        snapshotOverlays();
      }
    };
    /** @param {KeyboardEvent} event */
    const leaveOnEscape = (event) => {
      if (event.key === "Escape" && !overlayWasOpen()) {
        this.leave();
      }
    };

    window.addEventListener("scroll", rememberScroll, { passive: true });
    document.addEventListener("mousedown", rememberCaretAfterClick);
    document.addEventListener("keydown", snapshotOnEscape, true);
    const escapeTimer = setTimeout(() =>
      document.addEventListener("keydown", leaveOnEscape),
    );
    window.addEventListener("focus", this.#takeOutsideChange);
    setCloseHandler(async () => {
      this.#storePositionRecord();
      return closeQuestion(await autosave.flush());
    });

    return () => {
      this.#openingCount += 1;
      autosave.saveNow();
      cancelAnimationFrame(caretFrame);
      this.#cancelStartingScroll();
      clearTimeout(escapeTimer);
      window.removeEventListener("scroll", rememberScroll);
      document.removeEventListener("mousedown", rememberCaretAfterClick);
      document.removeEventListener("keydown", snapshotOnEscape, true);
      document.removeEventListener("keydown", leaveOnEscape);
      window.removeEventListener("focus", this.#takeOutsideChange);
      // Writes the page started may still be running when the window closes.
      setCloseHandler(async () => closeQuestion(await spaceWriter.flush()));
    };
  }
}

/**
 * What the window asks before it closes with edits that could not be
 * written, or null when everything is saved.
 * @param {boolean} saved
 */
function closeQuestion(saved) {
  return saved
    ? null
    : `Not saved: ${saveStatus.failure}. Close the window and lose the unsaved text?`;
}

/**
 * Focuses the editor, which takes effect in the next frame, and then runs
 * `placeCaret`. An overlay opened while the space was loading keeps the
 * focus: the caret is placed without taking it.
 * @param {TiptapEditor} instance
 * @param {() => void} placeCaret
 */
function placeCaretOnceFocused(instance, placeCaret) {
  if (instance.isDestroyed) {
    return;
  }
  if (!isOverlayOpen()) {
    instance.commands.focus();
  }
  requestAnimationFrame(() => {
    if (!instance.isDestroyed) {
      placeCaret();
    }
  });
}
