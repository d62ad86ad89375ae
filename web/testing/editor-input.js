// Typing, keys, pastes and selections sent to a test editor the way the view
// receives them from the user.
import { TextSelection } from "@tiptap/pm/state";
import { CellSelection } from "@tiptap/pm/tables";

const SHIFTED_DIGITS = {
  0: ")",
  1: "!",
  2: "@",
  3: "#",
  4: "$",
  5: "%",
  6: "^",
  7: "&",
  8: "*",
  9: "(",
};
const NAMED_KEY_CODES = {
  Enter: 13,
  Tab: 9,
  Backspace: 8,
  Delete: 46,
  Escape: 27,
  ArrowLeft: 37,
  ArrowUp: 38,
  ArrowRight: 39,
  ArrowDown: 40,
};

/** Types text one character at a time, as the view does for keyboard input. */
export function typeText(editor, text) {
  for (const character of text) {
    const { view } = editor;
    const { from, to } = view.state.selection;
    const insert = () => view.state.tr.insertText(character, from, to);
    const handled = view.someProp("handleTextInput", (handler) =>
      handler(view, from, to, character, insert),
    );
    if (!handled) view.dispatch(insert());
  }
}

/**
 * Sends a keydown for a ProseMirror-style key name ("Mod-Shift-7", "Enter") the way a US layout
 * reports it: Shift changes the key value of letters and digits, the key code stays the base key.
 * Returns whether the editor handled the key.
 * @param {import("@tiptap/core").Editor} editor
 * @param {string} name
 * @param {{ keyCode?: number }} [layout] the key code a layout reports instead of the base key's
 */
export function pressKey(editor, name, { keyCode: layoutKeyCode } = {}) {
  const parts = name.split("-");
  const base = parts.pop() || "-";
  const modifiers = new Set(parts);
  const shiftKey = modifiers.has("Shift");
  const key =
    base.length === 1 && shiftKey
      ? (SHIFTED_DIGITS[base] ?? base.toUpperCase())
      : base;
  const keyCode =
    layoutKeyCode ?? NAMED_KEY_CODES[base] ?? base.toUpperCase().charCodeAt(0);
  const event = new KeyboardEvent("keydown", {
    key,
    keyCode,
    shiftKey,
    ctrlKey: modifiers.has("Mod") || modifiers.has("Ctrl"),
    altKey: modifiers.has("Alt"),
    bubbles: true,
    cancelable: true,
  });
  editor.view.dom.dispatchEvent(event);
  return event.defaultPrevented;
}

const CLIPBOARD_TYPES = { text: "text/plain", html: "text/html" };

/** Pastes clipboard data, given by type ("text" and "html" stand for their MIME types). */
export function paste(editor, data) {
  const clipboardData = new DataTransfer();
  for (const [type, value] of Object.entries(data)) {
    clipboardData.setData(CLIPBOARD_TYPES[type] ?? type, value);
  }
  const event = new ClipboardEvent("paste", {
    clipboardData,
    bubbles: true,
    cancelable: true,
  });
  editor.view.dom.dispatchEvent(event);
  return event;
}

const CARET = "‸";

/**
 * Loads Markdown content with a caret marker "‸" in it; the marker is removed and the caret put
 * in its place.
 */
export function loadWithCaret(editor, markdown) {
  editor.commands.setContent(markdown);
  /** @type {number | null} */
  let caret = null;
  editor.state.doc.descendants((node, pos) => {
    if (caret === null && node.isText && node.text.includes(CARET)) {
      caret = pos + node.text.indexOf(CARET);
    }
  });
  if (caret === null) throw new Error(`no caret marker in ${markdown}`);
  const tr = editor.state.tr.delete(caret, caret + CARET.length);
  editor.view.dispatch(tr.setSelection(TextSelection.create(tr.doc, caret)));
}

/** Selects the table cells from the first to the last given index, in document order. */
export function selectCells(editor, first, last) {
  const cells = [];
  editor.state.doc.descendants((node, pos) => {
    if (node.type.spec.tableRole?.endsWith("cell")) cells.push(pos);
  });
  const selection = CellSelection.create(
    editor.state.doc,
    cells[first],
    cells[last],
  );
  editor.view.dispatch(editor.state.tr.setSelection(selection));
}

/** Selects the first occurrence of text in the document. */
export function selectText(editor, text) {
  let found = null;
  editor.state.doc.descendants((node, pos) => {
    if (found === null && node.isText && node.text.includes(text)) {
      found = pos + node.text.indexOf(text);
    }
  });
  if (found === null) throw new Error(`text not in the document: ${text}`);
  editor.commands.setTextSelection({ from: found, to: found + text.length });
}
