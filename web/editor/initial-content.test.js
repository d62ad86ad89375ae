// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { getSchema } from "@tiptap/core";
import { createExtensions } from "./extensions.js";
import {
  readInitialContent,
  replaceContent,
  restoreContent,
} from "./initial-content.js";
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
    { name: "empty text", file: "", content: "", isDocument: true },
    { name: "a number", file: "42", content: "", isDocument: false },
    { name: "true", file: "true", content: "", isDocument: false },
    { name: "false", file: "false", content: "", isDocument: false },
    { name: "null", file: "null", content: "", isDocument: false },
    {
      name: "a JSON string, as its Markdown",
      file: '"# Title\\n\\ntext"',
      content: "# Title\n\ntext",
      isDocument: false,
    },
    {
      name: "text that is not JSON",
      file: "# Title\n{ not json",
      content: "# Title\n{ not json",
      isDocument: false,
    },
    {
      name: "a document cut off mid-way",
      file: '{"type":"doc","content":[{"type":"paragraph"',
      content: '{"type":"doc","content":[{"type":"paragraph"',
      isDocument: false,
    },
    {
      name: "text that is not JSON after a byte-order mark, without the mark",
      file: "\uFEFF# Title",
      content: "# Title",
      isDocument: false,
    },
  ])("$name", ({ file, content, isDocument }) => {
    const warn = vi.spyOn(console, "warn");
    expect(readInitialContent(file, schema)).toEqual({ content, isDocument });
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
    const { content, isDocument } = readInitialContent(file, schema);
    expect(isDocument).toBe(true);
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

describe("a byte-order mark before a document", () => {
  test("is ignored: the document reads as without it", () => {
    const file = documentWith(paragraphWith({ type: "text", text: "a" }));
    const withMark = readInitialContent(`\uFEFF${file}`, schema);
    expect(withMark.isDocument).toBe(true);
    expect(withMark.content.toJSON()).toEqual(
      readInitialContent(file, schema).content.toJSON(),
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
      isDocument: false,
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
      readable: false,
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
      readable: false,
      stored:
        '[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"first line second line"}]},{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"next"}]}]',
    },
    {
      name: "a JSON string read as Markdown",
      file: '"**b**"',
      readable: false,
      stored:
        '[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","marks":[{"type":"bold"}],"text":"b"}]}]',
    },
    {
      name: "a document after a byte-order mark",
      file: `\uFEFF${documentWith(paragraphWith({ type: "text", text: "a" }))}`,
      readable: true,
      stored:
        '[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"a"}]}]',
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

describe("new text in place of an open document", () => {
  test.each([
    {
      name: "a document",
      file: documentWith(paragraphWith({ type: "text", text: "new" })),
      isDocument: true,
      stored:
        '[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"new"}]}]',
    },
    {
      name: "Markdown",
      file: "# new",
      isDocument: false,
      stored:
        '[{"type":"heading","attrs":{"textAlign":null,"level":1},"content":[{"type":"text","text":"new"}]}]',
    },
    {
      name: "empty text",
      file: "",
      isDocument: true,
      stored: '[{"type":"paragraph","attrs":{"textAlign":null}}]',
    },
  ])(
    "$name is read as at start, reports no update and cannot be undone",
    ({ file, isDocument, stored }) => {
      const { editor } = openSpaceText(
        documentWith(paragraphWith({ type: "text", text: "old" })),
      );
      const updates = vi.fn();
      editor.on("update", updates);

      expect(replaceContent(editor, file)).toBe(isDocument);
      expect(storedText(editor)).toBe(`{"type":"doc","content":${stored}}`);
      expect(editor.can().undo()).toBe(false);
      expect(updates).not.toHaveBeenCalled();
    },
  );
});

test("new text keeps the caret in the unchanged text around the change", () => {
  const { editor } = openSpaceText(
    documentWith(
      paragraphWith({ type: "text", text: "first" }),
      paragraphWith({ type: "text", text: "second" }),
      paragraphWith({ type: "text", text: "third" }),
    ),
  );
  const caretIn = () => {
    const { $from } = editor.state.selection;
    return [$from.parent.textContent, $from.parentOffset];
  };
  editor.commands.setTextSelection(editor.state.doc.content.size - 1);
  replaceContent(
    editor,
    documentWith(
      paragraphWith({ type: "text", text: "first" }),
      paragraphWith({ type: "text", text: "second, changed" }),
      paragraphWith({ type: "text", text: "third" }),
    ),
  );
  expect(caretIn()).toEqual(["third", 5]);
  editor.commands.setTextSelection(3);
  replaceContent(
    editor,
    documentWith(paragraphWith({ type: "text", text: "fir" })),
  );
  expect(caretIn()).toEqual(["fir", 2]);
});

describe("a version's text restored in place of an open document", () => {
  const textOf = (editor) => editor.state.doc.textContent;

  test.each([
    {
      name: "a document",
      file: documentWith(paragraphWith({ type: "text", text: "restored" })),
      shown: "restored",
    },
    { name: "Markdown", file: "# restored", shown: "restored" },
    { name: "empty text", file: "", shown: "" },
  ])(
    "$name reports one update, and one Undo brings back the text before it, typing around it kept apart",
    ({ file, shown }) => {
      const { editor } = openSpaceText(
        documentWith(paragraphWith({ type: "text", text: "old" })),
      );
      editor.commands.insertContentAt(1, "typed ");
      const updates = vi.fn();
      editor.on("update", updates);

      restoreContent(editor, file);
      expect(updates).toHaveBeenCalledOnce();
      expect(textOf(editor)).toBe(shown);
      editor.commands.insertContentAt(1, "after ");

      editor.commands.undo();
      expect(textOf(editor)).toBe(shown);
      editor.commands.undo();
      expect(textOf(editor)).toBe("typed old");
      editor.commands.undo();
      expect(textOf(editor)).toBe("old");
    },
  );

  test("the same text changes nothing and reports no update", () => {
    const file = documentWith(paragraphWith({ type: "text", text: "same" }));
    const { editor } = openSpaceText(file);
    const updates = vi.fn();
    editor.on("update", updates);
    restoreContent(editor, file);
    expect(updates).not.toHaveBeenCalled();
    expect(editor.can().undo()).toBe(false);
  });
});
