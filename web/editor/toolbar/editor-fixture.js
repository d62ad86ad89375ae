import { Editor } from "@tiptap/core";
import { createExtensions } from "../extensions.js";

/**
 * An editor over `content` (HTML, or Document JSON) for unit tests, with the
 * text caret at `caret` when given. Destroy it after the test.
 * @param {string | object} content
 * @param {number} [caret]
 */
export function createTestEditor(content, caret) {
  const editor = new Editor({
    element: document.createElement("div"),
    extensions: createExtensions(),
    content,
  });
  if (caret !== undefined) {
    editor.commands.setTextSelection(caret);
  }
  return editor;
}
