import { documentTextPieces } from "$editor";

export const AUTOSAVE_DELAY_MS = 500;

/**
 * The compact JSON text of an editor's document as it is now, as space
 * files hold it, in pieces made only as the save writes them.
 * @param {{ state: { doc: import("@tiptap/pm/model").Node } }} editor
 */
function serializeDocument(editor) {
  return documentTextPieces(editor.state.doc);
}

/**
 * Saves an editor's document a pause after its last change. The waiting save
 * remembers the file and the editor it belongs to, so it reaches that file
 * even when the page has moved on to another space.
 * @template T
 * @param {{ save: (file: T, text: Iterable<string>) => void, flush: (file?: T) => Promise<boolean> }} writer
 * @param {number} [delayMs]
 */
export function createAutosave(writer, delayMs = AUTOSAVE_DELAY_MS) {
  /** @type {{ timer: ReturnType<typeof setTimeout>, file: T, editor: { state: { doc: import("@tiptap/pm/model").Node } } } | null} */
  let waiting = null;

  /** Hands the waiting save, if any, to the writer at once. */
  function saveNow() {
    if (waiting === null) {
      return;
    }
    const { timer, file, editor } = waiting;
    clearTimeout(timer);
    waiting = null;
    writer.save(file, serializeDocument(editor));
  }

  return {
    /**
     * Starts the pause again after a change of `editor`'s document.
     * @param {T} file
     * @param {{ state: { doc: import("@tiptap/pm/model").Node } }} editor
     */
    schedule(file, editor) {
      if (waiting !== null) {
        clearTimeout(waiting.timer);
      }
      waiting = { timer: setTimeout(saveNow, delayMs), file, editor };
    },

    saveNow,

    /**
     * Whether a change of `file`'s space waits for the pause to end.
     * @param {T} file
     */
    isWaiting(file) {
      return waiting !== null && waiting.file === file;
    },

    /**
     * Writes the waiting save and waits for every write. Resolves whether
     * `file`'s edits are all on disk (every file's without one).
     * @param {T} [file]
     */
    flush(file) {
      saveNow();
      return writer.flush(file);
    },
  };
}
