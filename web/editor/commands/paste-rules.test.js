// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { createTestEditor, destroyTestEditor } from "$testing/test-editor.js";
import { outlineDocument } from "$testing/document-outline.js";
import { paste, selectText, typeText } from "$testing/editor-input.js";

let editor;

afterEach(() => destroyTestEditor(editor));

vi.spyOn(console, "warn").mockImplementation(() => {});

const LINK = (href) => `link{href=${href}}`;

function pasteAtEnd(content, data) {
  editor = createTestEditor(content);
  editor.commands.focus("end");
  paste(editor, data);
  return outlineDocument(editor);
}

function pasteOver(content, selected, data) {
  editor = createTestEditor(content);
  selectText(editor, selected);
  paste(editor, data);
  return outlineDocument(editor);
}

describe("pasting over selected text", () => {
  test.each([
    [
      "https://example.com/a",
      `paragraph("a ", ${LINK("https://example.com/a")}:"word", " b")`,
    ],
    [
      "example.com",
      `paragraph("a ", ${LINK("https://example.com")}:"word", " b")`,
    ],
    [
      "mailto:x@example.com",
      `paragraph("a ", ${LINK("mailto:x@example.com")}:"word", " b")`,
    ],
    ["localhost", 'paragraph("a localhost b")'],
    [
      "see example.com",
      `paragraph("a see ", ${LINK("http://example.com")}:"example.com", " b")`,
    ],
    ["plain", 'paragraph("a plain b")'],
  ])("%j gives %s", (text, expected) => {
    expect(pasteOver("a word b", "word", { text })).toBe(expected);
  });
});

describe("rules over pasted text", () => {
  test.each([
    [
      "see example.com and https://x.org/a?b now",
      `paragraph("see ", ${LINK("http://example.com")}:"example.com", " and ", ` +
        `${LINK("https://x.org/a?b")}:"https://x.org/a?b", " now")`,
    ],
    ["example.com/path", 'paragraph("example.com/path")'],
    ["at 10.0.0.1 or localhost", 'paragraph("at 10.0.0.1 or localhost")'],
    [
      "**b** __u__ *i* _j_ ~~s~~ `c`",
      'paragraph(bold:"b", " ", bold:"u", " ", italic:"i", " ", italic:"j", " ", strike:"s", " ", code:"c")',
    ],
    [
      "# Title\n\n- one\n- two",
      'heading("Title") bulletList(listItem(paragraph("one")), listItem(paragraph("two")))',
    ],
  ])("%j gives %s", (text, expected) => {
    expect(pasteAtEnd("", { text })).toBe(expected);
  });

  test("text joins the paragraph at the caret", () => {
    editor = createTestEditor("");
    typeText(editor, "start ");
    paste(editor, { text: "**more** text" });
    expect(outlineDocument(editor)).toBe(
      'paragraph("start ", bold:"more", " text")',
    );
  });

  test("inside a code block the text goes in unchanged", () => {
    editor = createTestEditor("");
    typeText(editor, "```js ");
    paste(editor, { text: "**b** example.com\n# x" });
    expect(outlineDocument(editor)).toBe(
      'codeBlock[language=js]("**b** example.com\\n# x")',
    );
  });

  test("text from a code editor becomes a code block in its language", () => {
    const data = {
      text: "let a = 1;\r\nlet b;",
      "vscode-editor-data": '{"mode":"javascript"}',
    };
    expect(pasteAtEnd("x", data)).toBe(
      'paragraph("x") codeBlock[language=javascript]("let a = 1;\\nlet b;")',
    );
  });

  test.each([
    [
      '<p><a href="https://example.com">site</a></p>',
      `paragraph(${LINK("https://example.com")}:"site")`,
    ],
    ['<p><a href="javascript:alert(1)">site</a></p>', 'paragraph("site")'],
    ['<p><a href="example.com/path">site</a></p>', 'paragraph("site")'],
  ])("HTML %s gives %s", (html, expected) => {
    expect(pasteAtEnd("", { html, text: "site" })).toBe(expected);
  });
});

describe("pasting cells into a table", () => {
  test("the cells fill the table from the selected cell on", () => {
    editor = createTestEditor("");
    editor.commands.insertTable({ rows: 2, cols: 2, withHeaderRow: false });
    paste(editor, {
      html: "<table><tr><td>1</td><td>2</td></tr></table>",
      text: "1\t2",
    });
    expect(outlineDocument(editor)).toBe(
      'table(tableRow(tableCell(paragraph("1")), tableCell(paragraph("2"))), ' +
        "tableRow(tableCell(paragraph), tableCell(paragraph)))",
    );
  });
});
