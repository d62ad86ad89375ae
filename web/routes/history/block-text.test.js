import { describe, expect, it } from "vitest";
import { getSchema } from "@tiptap/core";
import { createExtensions } from "$editor/extensions.js";
import { documentBlocks, spaceTextBlocks } from "./block-text.js";

const text = (value) => ({ type: "text", text: value });
const paragraph = (...inline) => ({ type: "paragraph", content: inline });
const doc = (...blocks) => ({ type: "doc", content: blocks });

const NESTED = doc(
  { type: "heading", attrs: { level: 1 }, content: [text("Title")] },
  paragraph(text("one "), {
    type: "text",
    text: "bold",
    marks: [{ type: "bold" }],
  }),
  paragraph(text("line"), { type: "hardBreak" }, text("break")),
  { type: "paragraph" },
  {
    type: "bulletList",
    content: [
      { type: "listItem", content: [paragraph(text("item a"))] },
      { type: "listItem", content: [paragraph(text("item b"))] },
    ],
  },
  { type: "horizontalRule" },
  { type: "codeBlock", content: [text("let x;\nx = 1;")] },
);
const NESTED_BLOCKS = [
  "Title",
  "one bold",
  "line\nbreak",
  "",
  "item a",
  "item b",
  "",
  "let x;\nx = 1;",
];

describe("documentBlocks", () => {
  it("gives each block that holds text, in order, from stored JSON", () => {
    expect(documentBlocks(NESTED)).toEqual(NESTED_BLOCKS);
  });

  it("gives the same blocks from the editor's node of that document", () => {
    const schema = getSchema(createExtensions());
    expect(documentBlocks(schema.nodeFromJSON(NESTED))).toEqual(NESTED_BLOCKS);
  });
});

describe("spaceTextBlocks", () => {
  it.each([
    ["an empty file", "", []],
    ["a document", JSON.stringify(doc(paragraph(text("a")))), ["a"]],
    [
      "a document after a byte-order mark",
      "\uFEFF" + JSON.stringify(doc(paragraph(text("a")))),
      ["a"],
    ],
    ["an empty document", '{"type":"doc","content":[]}', []],
    ["Markdown, by lines", "# Title\n\ntext", ["# Title", "", "text"]],
    ["a JSON string, by its lines", '"a\\nb"', ["a", "b"]],
    ["a JSON number", "42", []],
    ["JSON null", "null", []],
    ["a document with odd nodes", '{"type":"doc","content":[1,null,"x"]}', []],
  ])("%s", (_, file, blocks) => {
    expect(spaceTextBlocks(file)).toEqual(blocks);
  });
});
