/** @typedef {import("@tiptap/core").Editor} Editor */

/** How each flag of the selected state is asked of the editor. */
const FLAG_QUERIES = {
  paragraph: (editor) => editor.isActive("paragraph"),
  heading1: (editor) => editor.isActive("heading", { level: 1 }),
  heading2: (editor) => editor.isActive("heading", { level: 2 }),
  heading3: (editor) => editor.isActive("heading", { level: 3 }),
  bold: (editor) => editor.isActive("bold"),
  italic: (editor) => editor.isActive("italic"),
  underline: (editor) => editor.isActive("underline"),
  strike: (editor) => editor.isActive("strike"),
  code: (editor) => editor.isActive("code"),
  link: (editor) => editor.isActive("link"),
  bulletList: (editor) => editor.isActive("bulletList"),
  orderedList: (editor) => editor.isActive("orderedList"),
  taskList: (editor) => editor.isActive("taskList"),
  textAlignLeft: (editor) => editor.isActive({ textAlign: "left" }),
  textAlignRight: (editor) => editor.isActive({ textAlign: "right" }),
};

/** @typedef {Record<keyof typeof FLAG_QUERIES, boolean>} SelectedState */

export const NOTHING_SELECTED = Object.freeze(
  /** @type {SelectedState} */ (
    Object.fromEntries(Object.keys(FLAG_QUERIES).map((flag) => [flag, false]))
  ),
);

/**
 * Which formats are active at the editor's selection.
 * @param {Editor} editor
 * @returns {SelectedState}
 */
export function readSelectedState(editor) {
  return /** @type {SelectedState} */ (
    Object.fromEntries(
      Object.entries(FLAG_QUERIES).map(([flag, query]) => [
        flag,
        query(editor),
      ]),
    )
  );
}

/** @type {(keyof import("@tiptap/core").EditorEvents)[]} */
const CHANGE_EVENTS = ["update", "selectionUpdate", "transaction"];

/** @param {SelectedState} a @param {SelectedState} b */
function sameState(a, b) {
  return Object.keys(FLAG_QUERIES).every((flag) => a[flag] === b[flag]);
}

/**
 * Reports the selected state now and after every change of the editor's
 * document or selection that changes it. The reading is put off to a
 * microtask so that it sees the editor after the whole transaction; the
 * events of one transaction (and of several in one task) share that one
 * reading, and a state equal to the last one reported is not reported
 * again, so a key typed in plain text costs one reading and no re-render.
 * A reading that comes due after `stop` reports nothing.
 * @param {Editor} editor
 * @param {(state: SelectedState) => void} onState
 * @returns {() => void} stop
 */
export function trackSelectedState(editor, onState) {
  let stopped = false;
  let isReadingDue = false;
  /** @type {SelectedState | null} */
  let reported = null;
  const read = () => {
    isReadingDue = false;
    if (stopped || editor.isDestroyed) {
      return;
    }
    const state = readSelectedState(editor);
    if (reported === null || !sameState(state, reported)) {
      reported = state;
      onState(state);
    }
  };
  const scheduleReading = () => {
    if (!isReadingDue) {
      isReadingDue = true;
      queueMicrotask(read);
    }
  };
  for (const event of CHANGE_EVENTS) {
    editor.on(event, scheduleReading);
  }
  scheduleReading();
  return () => {
    stopped = true;
    for (const event of CHANGE_EVENTS) {
      editor.off(event, scheduleReading);
    }
  };
}
