// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { TableMap } from "@tiptap/pm/tables";
import {
  bold,
  doc,
  italic,
  link,
  listItem,
  p,
  row,
  td,
  text,
  th,
  withAttrs,
} from "$testing/document-json.js";
import {
  createTestEditor,
  destroyTestEditors,
  openSpaceText,
  storedText,
} from "$testing/test-editor.js";

afterEach(() => {
  destroyTestEditors();
  vi.restoreAllMocks();
});

const PARAGRAPH_A =
  '{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"a"}]}';
const EMPTY_DOCUMENT =
  '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null}}]}';
const LINK_MARK =
  '{"type":"link","attrs":{"href":"https://example.com","target":"_blank","rel":"noopener noreferrer nofollow","class":null}}';

function selectText(editor, from, to) {
  editor.commands.setTextSelection({ from, to });
}

describe("every node and mark type is written with its attributes in order", () => {
  test.each([
    {
      name: "paragraph with a hard break",
      content: doc(p(text("a"), { type: "hardBreak" }, text("b"))),
      stored:
        '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"a"},{"type":"hardBreak"},{"type":"text","text":"b"}]}]}',
    },
    {
      name: "heading",
      content: doc({
        type: "heading",
        attrs: { level: 2, textAlign: "right" },
        content: [text("T")],
      }),
      stored:
        '{"type":"doc","content":[{"type":"heading","attrs":{"textAlign":"right","level":2},"content":[{"type":"text","text":"T"}]}]}',
    },
    {
      name: "blockquote and horizontal rule",
      content: doc(
        { type: "blockquote", content: [p(text("a"))] },
        { type: "horizontalRule" },
      ),
      stored: `{"type":"doc","content":[{"type":"blockquote","content":[${PARAGRAPH_A}]},{"type":"horizontalRule"}]}`,
    },
    {
      name: "code blocks with and without a language",
      content: doc(
        {
          type: "codeBlock",
          attrs: { language: "js" },
          content: [text("x\ny")],
        },
        { type: "codeBlock" },
      ),
      stored:
        '{"type":"doc","content":[{"type":"codeBlock","attrs":{"language":"js"},"content":[{"type":"text","text":"x\\ny"}]},{"type":"codeBlock","attrs":{"language":null}}]}',
    },
    {
      name: "bullet and ordered lists",
      content: doc(
        { type: "bulletList", content: [listItem(p(text("a")))] },
        {
          type: "orderedList",
          attrs: { start: 0 },
          content: [listItem(p(text("a")))],
        },
      ),
      stored: `{"type":"doc","content":[{"type":"bulletList","attrs":{"tight":true},"content":[{"type":"listItem","content":[${PARAGRAPH_A}]}]},{"type":"orderedList","attrs":{"tight":true,"start":0,"type":null},"content":[{"type":"listItem","content":[${PARAGRAPH_A}]}]}]}`,
    },
    {
      name: "task list",
      content: doc({
        type: "taskList",
        content: [
          {
            type: "taskItem",
            attrs: { checked: true },
            content: [p(text("a"))],
          },
          { type: "taskItem", content: [p(text("a"))] },
        ],
      }),
      stored: `{"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[${PARAGRAPH_A}]},{"type":"taskItem","attrs":{"checked":false},"content":[${PARAGRAPH_A}]}]}]}`,
    },
    {
      name: "table with header and data cells",
      content: doc({
        type: "table",
        content: [
          row(th(p(text("a"))), withAttrs(td(p(text("a"))), { colspan: 2 })),
        ],
      }),
      stored: `{"type":"doc","content":[{"type":"table","content":[{"type":"tableRow","content":[{"type":"tableHeader","attrs":{"colspan":1,"rowspan":1,"colwidth":null},"content":[${PARAGRAPH_A}]},{"type":"tableCell","attrs":{"colspan":2,"rowspan":1,"colwidth":null},"content":[${PARAGRAPH_A}]}]}]}]}`,
    },
    {
      name: "marks given in reverse order",
      content: doc(
        p(
          text(
            "a",
            { type: "underline" },
            { type: "strike" },
            italic,
            bold,
            link("https://example.com"),
          ),
        ),
      ),
      stored: `{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","marks":[${LINK_MARK},{"type":"bold"},{"type":"italic"},{"type":"strike"},{"type":"underline"}],"text":"a"}]}]}`,
    },
    {
      name: "inline code",
      content: doc(p(text("a", { type: "code" }))),
      stored:
        '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","marks":[{"type":"code"}],"text":"a"}]}]}',
    },
  ])("$name", ({ content, stored }) => {
    expect(storedText(createTestEditor(content))).toBe(stored);
  });
});

describe("documents made in the editor", () => {
  test("the empty document is one paragraph without content", () => {
    expect(storedText(createTestEditor(""))).toBe(EMPTY_DOCUMENT);
  });

  test.each([
    { name: "italic then bold", apply: ["toggleItalic", "toggleBold"] },
    { name: "bold then italic", apply: ["toggleBold", "toggleItalic"] },
  ])("bold and italic are written bold first ($name)", ({ apply }) => {
    const editor = createTestEditor(doc(p(text("word"))));
    selectText(editor, 1, 5);
    for (const command of apply) editor.commands[command]();
    expect(storedText(editor)).toBe(
      '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","marks":[{"type":"bold"},{"type":"italic"}],"text":"word"}]}]}',
    );
  });

  test("a link lists all four attributes and stands before bold", () => {
    const editor = createTestEditor(doc(p(text("word"))));
    selectText(editor, 1, 5);
    editor.commands.toggleBold();
    editor.commands.setLink({ href: "https://example.com" });
    expect(storedText(editor)).toBe(
      `{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","marks":[${LINK_MARK},{"type":"bold"}],"text":"word"}]}]}`,
    );
  });

  test("a resized column stores its width in every cell of the column", () => {
    const editor = createTestEditor(
      doc({
        type: "table",
        content: [
          row(th(p(text("a"))), th(p(text("b")))),
          row(td(p()), td(p())),
        ],
      }),
    );
    setColumnWidth(editor, 1, 140.5);
    const cellWith = (type, colwidth, content) =>
      `{"type":"${type}","attrs":{"colspan":1,"rowspan":1,"colwidth":${colwidth}},"content":[{"type":"paragraph","attrs":{"textAlign":null}${content}}]}`;
    const textContent = (characters) =>
      `,"content":[{"type":"text","text":"${characters}"}]`;
    expect(storedText(editor)).toBe(
      `{"type":"doc","content":[{"type":"table","content":[{"type":"tableRow","content":[${cellWith("tableHeader", "null", textContent("a"))},${cellWith("tableHeader", "[140.5]", textContent("b"))}]},{"type":"tableRow","content":[${cellWith("tableCell", "null", "")},${cellWith("tableCell", "[140.5]", "")}]}]}]}`,
    );
  });

  test.each([
    {
      markdown: "- a",
      stored: `{"type":"doc","content":[{"type":"bulletList","attrs":{"tight":true},"content":[{"type":"listItem","content":[${PARAGRAPH_A}]}]}]}`,
    },
    {
      markdown: "3. a",
      stored: `{"type":"doc","content":[{"type":"orderedList","attrs":{"tight":true,"start":3,"type":null},"content":[{"type":"listItem","content":[${PARAGRAPH_A}]}]}]}`,
    },
    {
      markdown: "- [x] a\n- [ ] a",
      stored: `{"type":"doc","content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[${PARAGRAPH_A}]},{"type":"taskItem","attrs":{"checked":false},"content":[${PARAGRAPH_A}]}]}]}`,
    },
  ])(
    "Markdown $markdown is stored with the list's attributes",
    ({ markdown, stored }) => {
      expect(storedText(createTestEditor(markdown))).toBe(stored);
    },
  );
});

describe("files read and written again", () => {
  test("a node of an unknown type opens the empty document with a warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { editor, readable } = openSpaceText(
      '{"type":"doc","content":[{"type":"callout"}]}',
    );
    expect(readable).toBe(false);
    expect(storedText(editor)).toBe(EMPTY_DOCUMENT);
    expect(warn).toHaveBeenCalledWith(
      "[tiptap warn]: Invalid content.",
      "Passed value:",
      { type: "doc", content: [{ type: "callout" }] },
      "Error:",
      expect.any(RangeError),
    );
  });

  test.each([
    {
      name: "an attribute paragraph does not define is dropped",
      file: '{"type":"doc","content":[{"type":"paragraph","attrs":{"indent":2,"textAlign":null},"content":[{"type":"text","text":"a"}]}]}',
      stored: `{"type":"doc","content":[${PARAGRAPH_A}]}`,
    },
    {
      name: "a centred paragraph keeps its alignment",
      file: '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":"center"}}]}',
      stored:
        '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":"center"}}]}',
    },
    {
      name: "text that is not JSON is read as Markdown",
      file: "# word",
      isDocument: false,
      stored:
        '{"type":"doc","content":[{"type":"heading","attrs":{"textAlign":null,"level":1},"content":[{"type":"text","text":"word"}]}]}',
    },
    {
      name: "characters outside ASCII are written as themselves",
      file: '{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"é \\"q\\" 😀"}]}]}',
      stored:
        '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"é \\"q\\" 😀"}]}]}',
    },
  ])("$name", ({ file, isDocument = true, stored }) => {
    const { editor, readable } = openSpaceText(file);
    expect(readable).toBe(isDocument);
    expect(storedText(editor)).toBe(stored);
  });

  test("a centred paragraph is shown centred", () => {
    const { editor } = openSpaceText(
      '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":"center"}}]}',
    );
    expect(editor.view.dom.querySelector("p").getAttribute("style")).toContain(
      "text-align: center",
    );
  });
});

// Sets the width of one column the way dragging its border does.
function setColumnWidth(editor, column, width) {
  const { state } = editor;
  const tablePos = 0;
  const table = state.doc.nodeAt(tablePos);
  const map = TableMap.get(table);
  const tr = state.tr;
  for (let rowIndex = 0; rowIndex < map.height; rowIndex += 1) {
    const cellPos = map.map[rowIndex * map.width + column];
    const cellNode = table.nodeAt(cellPos);
    tr.setNodeMarkup(tablePos + 1 + cellPos, null, {
      ...cellNode.attrs,
      colwidth: [width],
    });
  }
  editor.view.dispatch(tr);
}
