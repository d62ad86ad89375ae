// Documents and editors for the search tests.
import { Editor, getSchema } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { InSpaceSearch } from "$editor/search/in-space-search.js";

const extensions = () => [
  StarterKit.configure({ trailingNode: false }),
  InSpaceSearch,
];

export const schema = getSchema(extensions());

/** Inline content: strings become text, `BREAK` a hard break, `bold("x")` bold text. */
export const BREAK = Symbol("hard break");
export const bold = (text) => schema.text(text, [schema.marks.bold.create()]);

function inline(parts) {
  return parts
    .filter((part) => part !== "")
    .map((part) => {
      if (part === BREAK) return schema.nodes.hardBreak.create();
      return typeof part === "string" ? schema.text(part) : part;
    });
}

export const paragraph = (...parts) =>
  schema.nodes.paragraph.create(null, inline(parts));

export const doc = (...blocks) => schema.nodes.doc.create(null, blocks);

export const quote = (...blocks) =>
  schema.nodes.blockquote.create(null, blocks);

export const bulletList = (...items) =>
  schema.nodes.bulletList.create(
    null,
    items.map((item) => schema.nodes.listItem.create(null, item)),
  );

/** A document of `texts`, one paragraph each. */
export const paragraphs = (...texts) =>
  doc(...texts.map((text) => paragraph(text)));

/** An editor over `document` with the search extension. Destroy it after the test. */
export function createSearchEditor(document) {
  return new Editor({
    element: globalThis.document.createElement("div"),
    extensions: extensions(),
    content: document.toJSON(),
  });
}

/** The decorations of `set` as [from, to, class], in a fixed order. */
export function painted(set) {
  return set
    .find()
    .map((decoration) => [
      decoration.from,
      decoration.to,
      decoration.type.attrs.class,
    ])
    .sort((a, b) => a[0] - b[0] || a[1] - b[1] || a[2].localeCompare(b[2]));
}
