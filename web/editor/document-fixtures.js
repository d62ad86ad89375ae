import { Editor } from "@tiptap/core";
import { createExtensions } from "./extensions.js";
import { applyInitialContent } from "./initial-content.js";

const editors = new Set();

/** An editor with the program's extension set, created with `content`. */
export function createEditor(content = "") {
  const editor = new Editor({
    element: document.createElement("div"),
    extensions: createExtensions(),
    content,
  });
  editors.add(editor);
  return editor;
}

/** An editor opened on a space file's text, the way the editor component reads it. */
export function openSpaceText(text) {
  let readable = true;
  const editor = new Editor({
    element: document.createElement("div"),
    extensions: createExtensions(),
    content: "",
    onBeforeCreate: ({ editor: created }) => {
      readable = applyInitialContent(created, text);
    },
  });
  editors.add(editor);
  return { editor, readable };
}

export function destroyEditors() {
  for (const editor of editors) editor.destroy();
  editors.clear();
}

/** The compact JSON the editor writes to a space file. */
export const storedText = (editor) => JSON.stringify(editor.getJSON());

export const doc = (...content) => ({ type: "doc", content });
export const p = (...content) => ({ type: "paragraph", content });
export const text = (characters, ...marks) =>
  marks.length
    ? { type: "text", marks, text: characters }
    : { type: "text", text: characters };
export const listItem = (...content) => ({ type: "listItem", content });
export const row = (...cells) => ({ type: "tableRow", content: cells });
export const cell = (attrs, ...content) => ({
  type: "tableCell",
  attrs,
  content,
});
export const header = (attrs, ...content) => ({
  type: "tableHeader",
  attrs,
  content,
});
export const link = (href) => ({ type: "link", attrs: { href } });
export const bold = { type: "bold" };
export const italic = { type: "italic" };
