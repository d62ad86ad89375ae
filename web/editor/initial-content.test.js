// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { getSchema } from "@tiptap/core";
import { createExtensions } from "./extensions.js";
import { readInitialContent } from "./initial-content.js";
import {
  destroyTestEditors,
  openSpaceText,
  storedText,
} from "$testing/test-editor.js";

let schema;
beforeAll(() => {
  schema = getSchema(createExtensions());
});

afterEach(() => {
  destroyTestEditors();
  vi.restoreAllMocks();
});

const documentWith = (...blocks) =>
  JSON.stringify({ type: "doc", content: blocks });
const paragraphWith = (...inline) => ({ type: "paragraph", content: inline });

describe("text handed on as it is", () => {
  test.each([
    { name: "empty text", file: "", content: "" },
    { name: "a number", file: "42", content: "" },
    { name: "true", file: "true", content: "" },
    { name: "false", file: "false", content: "" },
    { name: "null", file: "null", content: "" },
    {
      name: "a JSON string, as its Markdown",
      file: '"# Title\\n\\ntext"',
      content: "# Title\n\ntext",
    },
    {
      name: "text that is not JSON",
      file: "# Title\n{ not json",
      content: "# Title\n{ not json",
    },
  ])("$name", ({ file, content }) => {
    const warn = vi.spyOn(console, "warn");
    expect(readInitialContent(file, schema)).toEqual({
      content,
      readable: true,
    });
    expect(warn).not.toHaveBeenCalled();
  });
});

describe("a document object", () => {
  test("becomes a node of the given schema", () => {
    const file = documentWith(
      {
        type: "heading",
        attrs: { level: 3 },
        content: [{ type: "text", text: "a" }],
      },
      { type: "horizontalRule" },
    );
    const { content, readable } = readInitialContent(file, schema);
    expect(readable).toBe(true);
    expect(content.type).toBe(schema.nodes.doc);
    expect(JSON.stringify(content.toJSON())).toBe(
      '{"type":"doc","content":[{"type":"heading","attrs":{"textAlign":null,"level":3},"content":[{"type":"text","text":"a"}]},{"type":"horizontalRule"}]}',
    );
  });

  test("keeps a tree that breaks the content rules", () => {
    const file = documentWith({
      type: "taskList",
      content: [
        { type: "taskItem", content: [{ type: "bulletList", content: [] }] },
      ],
    });
    const { content } = readInitialContent(file, schema);
    expect(JSON.stringify(content.toJSON())).toBe(
      '{"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"bulletList","attrs":{"tight":true}}]}]}]}',
    );
  });
});

describe("JSON that is not a readable document", () => {
  test.each([
    {
      name: "an unknown node type",
      file: documentWith({ type: "callout" }),
      error: "Unknown node type: callout",
    },
    {
      name: "a node without a type",
      file: documentWith({ content: [] }),
      error: "Unknown node type: undefined",
    },
    {
      name: "an unknown mark type",
      file: documentWith(
        paragraphWith({
          type: "text",
          text: "a",
          marks: [{ type: "highlight" }],
        }),
      ),
      error: "There is no mark type highlight in this schema",
    },
    {
      name: "a text node without text",
      file: documentWith(paragraphWith({ type: "text" })),
      error: "Invalid text node in JSON",
    },
    {
      name: "a text node whose text is not a string",
      file: documentWith(paragraphWith({ type: "text", text: 5 })),
      error: "Invalid text node in JSON",
    },
    {
      name: "an empty text node",
      file: documentWith(paragraphWith({ type: "text", text: "" })),
      error: "Empty text nodes are not allowed",
    },
    {
      name: "marks that are not an array",
      file: documentWith(
        paragraphWith({ type: "text", text: "a", marks: { type: "bold" } }),
      ),
      error: "Invalid mark data for Node.fromJSON",
    },
    {
      name: "content that is not an array",
      file: documentWith({ type: "paragraph", content: "a" }),
      error: "Invalid input for Fragment.fromJSON",
    },
    {
      name: "an empty array",
      file: "[]",
      error: "A document is a node object, not an array",
    },
    {
      name: "an array of nodes",
      file: '[{"type":"paragraph"}]',
      error: "A document is a node object, not an array",
    },
    {
      name: "a top node other than doc",
      file: '{"type":"paragraph"}',
      error: "The top node must be of type doc",
    },
  ])("$name gives the empty document and a warning", ({ file, error }) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(readInitialContent(file, schema)).toEqual({
      content: "",
      readable: false,
    });
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(
      "[tiptap warn]: Invalid content.",
      "Passed value:",
      JSON.parse(file),
      "Error:",
      expect.objectContaining({ message: error }),
    );
  });
});

describe("the document the editor opens", () => {
  test.each([
    {
      name: "empty text",
      file: "",
      readable: true,
      stored: '[{"type":"paragraph","attrs":{"textAlign":null}}]',
    },
    {
      name: "a number",
      file: "7",
      readable: true,
      stored: '[{"type":"paragraph","attrs":{"textAlign":null}}]',
    },
    {
      name: "an unreadable document",
      file: documentWith({ type: "callout" }),
      readable: false,
      stored: '[{"type":"paragraph","attrs":{"textAlign":null}}]',
    },
    {
      name: "a document with missing attributes",
      file: documentWith({
        type: "orderedList",
        content: [{ type: "listItem", content: [paragraphWith()] }],
      }),
      readable: true,
      stored:
        '[{"type":"orderedList","attrs":{"tight":true,"start":1,"type":null},"content":[{"type":"listItem","content":[{"type":"paragraph","attrs":{"textAlign":null}}]}]}]',
    },
    {
      name: "plain text lines, joined per paragraph",
      file: "first line\nsecond line\n\nnext",
      readable: true,
      stored:
        '[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"first line second line"}]},{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"next"}]}]',
    },
    {
      name: "a JSON string read as Markdown",
      file: '"**b**"',
      readable: true,
      stored:
        '[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","marks":[{"type":"bold"}],"text":"b"}]}]',
    },
  ])("$name", ({ file, readable, stored }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const opened = openSpaceText(file);
    expect(opened.readable).toBe(readable);
    expect(storedText(opened.editor)).toBe(
      `{"type":"doc","content":${stored}}`,
    );
  });
});
