// Builders of Document JSON, the form the editor reads and writes, and the
// stored form of a space file. Plain data without imports, so the benchmarks
// can use them outside the bundler too.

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
export const text = (characters, ...marks) =>
  marks.length
    ? { type: "text", marks, text: characters }
    : { type: "text", text: characters };
export const br = { type: "hardBreak" };
export const hr = { type: "horizontalRule" };
export const quote = (...content) => ({ type: "blockquote", content });
export const code = (characters, language = null) => ({
  type: "codeBlock",
  attrs: { language },
  content: characters ? [text(characters)] : [],
});
export const listItem = (...content) => ({ type: "listItem", content });
/** A list item holding one paragraph of `characters`. */
export const li = (characters) => listItem(p(text(characters)));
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

/** `node` with `attrs` set. */
export const withAttrs = (node, attrs) => ({ ...node, attrs });
export const spanning = (cell, colspan, rowspan = 1) =>
  withAttrs(cell, { colspan, rowspan });

export const bold = { type: "bold" };
export const italic = { type: "italic" };
export const strike = { type: "strike" };
export const underline = { type: "underline" };
export const inlineCode = { type: "code" };
export const link = (href) => ({ type: "link", attrs: { href } });

// The stored form: keys in this order, every attribute of a type present in
// the order of ATTRIBUTE_KEYS, defaults included.
export const NODE_KEY_ORDER = ["type", "attrs", "content", "marks", "text"];

export const ATTRIBUTE_KEYS = {
  doc: [],
  paragraph: ["textAlign"],
  heading: ["textAlign", "level"],
  blockquote: [],
  codeBlock: ["language"],
  horizontalRule: [],
  bulletList: ["tight"],
  orderedList: ["tight", "start", "type"],
  listItem: [],
  taskList: [],
  taskItem: ["checked"],
  table: [],
  tableRow: [],
  tableHeader: ["colspan", "rowspan", "colwidth"],
  tableCell: ["colspan", "rowspan", "colwidth"],
  text: [],
  hardBreak: [],
  link: ["href", "target", "rel", "class"],
  bold: [],
  code: [],
  italic: [],
  strike: [],
  underline: [],
};

export const ATTRIBUTE_DEFAULTS = {
  textAlign: null,
  language: null,
  tight: true,
  start: 1,
  type: null,
  checked: false,
  colspan: 1,
  rowspan: 1,
  colwidth: null,
  target: "_blank",
  rel: "noopener noreferrer nofollow",
  class: null,
};

/** The type and, if its type has any, the attributes of `item`, stored. */
function storedTypeAndAttrs(item) {
  const keys = ATTRIBUTE_KEYS[item.type];
  if (keys === undefined) {
    throw new Error(`no stored form known for "${item.type}"`);
  }
  if (keys.length === 0) {
    return { type: item.type };
  }
  const attrs = Object.fromEntries(
    keys.map((key) => [key, item.attrs?.[key] ?? ATTRIBUTE_DEFAULTS[key]]),
  );
  return { type: item.type, attrs };
}

/** `node` and everything in it in the stored form. */
export function storedForm(node) {
  const stored = storedTypeAndAttrs(node);
  if (node.content) stored.content = node.content.map(storedForm);
  if (node.marks) stored.marks = node.marks.map(storedTypeAndAttrs);
  if (node.text !== undefined) stored.text = node.text;
  return stored;
}
