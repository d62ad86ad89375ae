import { Editor } from "@tiptap/core";
import { createExtensions } from "../extensions.js";

const editors = new Set();

/** An editor with the program's extension set, attached to the page. */
export function createEditor(content = "") {
  const element = document.createElement("div");
  document.body.append(element);
  const editor = new Editor({
    element,
    extensions: createExtensions(),
    content,
  });
  editors.add(editor);
  return editor;
}

export function destroyEditors() {
  for (const editor of editors) {
    editor.destroy();
    editor.options.element?.remove?.();
  }
  editors.clear();
  document.body.innerHTML = "";
}

export const markdownOf = (content) =>
  createEditor(content).storage.markdown.getMarkdown();

export const doc = (...content) => ({ type: "doc", content });
export const p = (...content) => ({ type: "paragraph", content });
export const alignedP = (textAlign, ...content) => ({
  type: "paragraph",
  attrs: { textAlign },
  content,
});
export const h = (level, ...content) => ({
  type: "heading",
  attrs: { level },
  content,
});
export const t = (characters, ...marks) => ({
  type: "text",
  marks,
  text: characters,
});
export const br = { type: "hardBreak" };
export const hr = { type: "horizontalRule" };
export const quote = (...content) => ({ type: "blockquote", content });
export const code = (text, language = null) => ({
  type: "codeBlock",
  attrs: { language },
  content: text ? [{ type: "text", text }] : [],
});
export const item = (...content) => ({ type: "listItem", content });
export const bullets = (tight, ...items) => ({
  type: "bulletList",
  attrs: { tight },
  content: items,
});
export const ordered = (start, tight, ...items) => ({
  type: "orderedList",
  attrs: { start, tight },
  content: items,
});
export const tasks = (...items) => ({ type: "taskList", content: items });
export const task = (checked, ...content) => ({
  type: "taskItem",
  attrs: { checked },
  content,
});
export const table = (...rows) => ({ type: "table", content: rows });
export const row = (...cells) => ({ type: "tableRow", content: cells });
export const th = (...content) => ({ type: "tableHeader", content });
export const td = (...content) => ({ type: "tableCell", content });
export const spanning = (cell, colspan, rowspan = 1) => ({
  ...cell,
  attrs: { colspan, rowspan },
});

export const bold = { type: "bold" };
export const italic = { type: "italic" };
export const strike = { type: "strike" };
export const underline = { type: "underline" };
export const inlineCode = { type: "code" };
export const link = (href) => ({ type: "link", attrs: { href } });

/** A one-item list item holding a paragraph of `characters`. */
export const li = (characters) => item(p(t(characters)));
