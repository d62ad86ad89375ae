import { Editor } from "@tiptap/core";
import { createExtensions } from "$editor/extensions.js";
import { applyInitialContent } from "$editor/initial-content.js";

const editors = new Set();

function mountedElement() {
  const element = document.createElement("div");
  document.body.append(element);
  return element;
}

/**
 * An editor with the program's extension set over `content` (HTML, Markdown
 * or Document JSON), mounted in the document, with the text caret at `caret`
 * when given. `destroyTestEditors` removes every one still open.
 * @param {string | object} [content]
 * @param {number} [caret]
 */
export function createTestEditor(content = "", caret) {
  const editor = new Editor({
    element: mountedElement(),
    extensions: createExtensions(),
    content,
  });
  editors.add(editor);
  if (caret !== undefined) {
    editor.commands.setTextSelection(caret);
  }
  return editor;
}

/** An editor opened on a space file's text, the way the editor component reads it. */
export function openSpaceText(text) {
  let readable = true;
  const editor = new Editor({
    element: mountedElement(),
    extensions: createExtensions(),
    content: "",
    onBeforeCreate: ({ editor: created }) => {
      readable = applyInitialContent(created, text);
    },
  });
  editors.add(editor);
  return { editor, readable };
}

export function destroyTestEditor(editor) {
  editors.delete(editor);
  const element = editor.options.element;
  editor.destroy();
  element.remove();
}

export function destroyTestEditors() {
  for (const editor of editors) {
    destroyTestEditor(editor);
  }
}

/** The compact JSON the editor writes to a space file. */
export const storedText = (editor) => JSON.stringify(editor.getJSON());

/** The Markdown the editor gives for `content`. */
export const markdownOf = (content) =>
  createTestEditor(content).storage.markdown.getMarkdown();
