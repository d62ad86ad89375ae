// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { createTestEditor, destroyTestEditor } from "$testing/test-editor.js";
import { outlineDocument } from "$testing/document-outline.js";
import { pressKey, typeText } from "$testing/editor-input.js";

let editor;

function typeInto(content, ...steps) {
  editor = createTestEditor(content);
  editor.commands.focus("end");
  for (const step of steps) {
    if (step.startsWith("key:")) pressKey(editor, step.slice(4));
    else typeText(editor, step);
  }
  return outlineDocument(editor);
}

afterEach(() => {
  destroyTestEditor(editor);
  vi.restoreAllMocks();
});

vi.spyOn(console, "warn").mockImplementation(() => {});

const LINK = (href) => `link{href=${href}}`;

describe("typed Markdown shortcuts", () => {
  test.each([
    ["# ", "heading"],
    ["## ", "heading[level=2]"],
    ["###### ", "heading[level=6]"],
    ["####### ", 'paragraph("####### ")'],
    ["> ", "blockquote(paragraph)"],
    ["- ", "bulletList(listItem(paragraph))"],
    ["+ ", "bulletList(listItem(paragraph))"],
    ["* ", "bulletList(listItem(paragraph))"],
    ["1. ", "orderedList(listItem(paragraph))"],
    ["5. ", "orderedList[start=5](listItem(paragraph))"],
    ["[ ] ", "taskList(taskItem(paragraph))"],
    ["[] ", "taskList(taskItem(paragraph))"],
    ["[x] ", "taskList(taskItem[checked=true](paragraph))"],
    ["[X] ", 'paragraph("[X] ")'],
    ["```js ", "codeBlock[language=js]"],
    ["``` ", "codeBlock"],
    ["~~~ ", "codeBlock"],
    ["```JS ", 'paragraph("```JS ")'],
    ["---", "horizontalRule paragraph"],
    ["—-", "horizontalRule paragraph"],
    ["___ ", "horizontalRule paragraph"],
    ["*** ", "horizontalRule paragraph"],
    ["___", 'paragraph("___")'],
    ["a **bold** b", 'paragraph("a ", bold:"bold", " b")'],
    ["__bold__ b", 'paragraph(bold:"bold", " b")'],
    ["a *it* b", 'paragraph("a ", italic:"it", " b")'],
    ["_it_ b", 'paragraph(italic:"it", " b")'],
    ["~~gone~~ b", 'paragraph(strike:"gone", " b")'],
    ["a**b**", 'paragraph("a**b**")'],
    ["x`code` b", 'paragraph("x", code:"code", " b")'],
    ["``code`", 'paragraph("``code`")'],
  ])("%j makes %s", (typed, expected) => {
    expect(typeInto("", typed)).toBe(expected);
  });

  test.each([
    ["#", "heading"],
    ["-", "bulletList(listItem(paragraph))"],
    ["[x]", "taskList(taskItem[checked=true](paragraph))"],
    ["```js", "codeBlock[language=js]"],
  ])("%j and Enter makes %s", (typed, expected) => {
    expect(typeInto("", typed, "key:Enter")).toBe(expected);
  });

  test("a heading is refused in the first paragraph of a list item", () => {
    expect(typeInto("", "- ", "## ")).toBe(
      'bulletList(listItem(paragraph("## ")))',
    );
  });

  test("no rule runs inside a code block", () => {
    expect(typeInto("", "```", "key:Enter", "## **b** ")).toBe(
      'codeBlock("## **b** ")',
    );
  });
});

describe("joining the list before", () => {
  const twoItems = ["1. ", "a", "key:Enter", "b", "key:Enter", "key:Enter"];

  test("the next number extends an ordered list", () => {
    expect(typeInto("", ...twoItems, "3. ", "c")).toBe(
      'orderedList(listItem(paragraph("a")), listItem(paragraph("b")), listItem(paragraph("c")))',
    );
  });

  test("another number starts a new ordered list", () => {
    expect(typeInto("", ...twoItems, "5. ", "c")).toBe(
      'orderedList(listItem(paragraph("a")), listItem(paragraph("b"))) ' +
        'orderedList[start=5](listItem(paragraph("c")))',
    );
  });

  test("a bullet list and a quote join their kind before them", () => {
    expect(typeInto("", "- ", "a", "key:Enter", "key:Enter", "* ", "b")).toBe(
      'bulletList(listItem(paragraph("a")), listItem(paragraph("b")))',
    );
    destroyTestEditor(editor);
    expect(typeInto("", "> ", "a", "key:Enter", "key:Enter", "> ", "b")).toBe(
      'blockquote(paragraph("a"), paragraph("b"))',
    );
  });
});

describe("Backspace right after a rule gives the typed text back", () => {
  test.each(["- ", "1. ", "[ ] ", "> ", "## ", "```js ", "---", "a **b**"])(
    "%j",
    (typed) => {
      typeInto("", typed);
      expect(pressKey(editor, "Backspace")).toBe(true);
      expect(outlineDocument(editor)).toBe(
        `paragraph(${JSON.stringify(typed)})`,
      );
    },
  );
});

describe("addresses typed before a space or Enter", () => {
  test.each([
    [
      "https://example.com/a?b=c ",
      `paragraph(${LINK("https://example.com/a?b=c")}:"https://example.com/a?b=c", " ")`,
    ],
    [
      "see example.com ",
      `paragraph("see ", ${LINK("https://example.com")}:"example.com", " ")`,
    ],
    [
      "(example.com) ",
      `paragraph("(", ${LINK("https://example.com")}:"example.com", ") ")`,
    ],
    [
      "mailto:a@example.com ",
      `paragraph(${LINK("mailto:a@example.com")}:"mailto:a@example.com", " ")`,
    ],
    ["example.com/path ", 'paragraph("example.com/path ")'],
    ["localhost ", 'paragraph("localhost ")'],
    ["192.168.1.1 ", 'paragraph("192.168.1.1 ")'],
    ["example.com", 'paragraph("example.com")'],
    ["`example.com` ", 'paragraph(code:"example.com", " ")'],
  ])("%j makes %s", (typed, expected) => {
    expect(typeInto("", typed)).toBe(expected);
  });

  test("Enter after an address links it", () => {
    expect(typeInto("", "example.com", "key:Enter")).toBe(
      `paragraph(${LINK("https://example.com")}:"example.com") paragraph`,
    );
  });

  test("text typed at the end of a link continues it", () => {
    typeInto("", "example.com ");
    editor.commands.setTextSelection(12);
    typeText(editor, "x");
    expect(outlineDocument(editor)).toBe(
      `paragraph(${LINK("https://example.com")}:"example.comx", " ")`,
    );
  });
});
