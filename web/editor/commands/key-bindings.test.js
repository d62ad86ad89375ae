// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { createTestEditor, destroyTestEditor } from "$testing/test-editor.js";
import {
  loadWithCaret,
  pressKey,
  selectCells,
  typeText,
} from "$testing/editor-input.js";
import { outlineDocument } from "$testing/document-outline.js";

let editor;

afterEach(() => destroyTestEditor(editor));

vi.spyOn(console, "warn").mockImplementation(() => {});

function pressOnAll(markdown, key) {
  editor = createTestEditor(markdown);
  editor.commands.selectAll();
  const handled = pressKey(editor, key);
  return { handled, outline: outlineDocument(editor) };
}

describe("shortcuts on the selected text", () => {
  test.each([
    ["Mod-b", "hello", 'paragraph(bold:"hello")'],
    ["Mod-B", "hello", 'paragraph(bold:"hello")'],
    ["Mod-i", "hello", 'paragraph(italic:"hello")'],
    ["Mod-I", "hello", 'paragraph(italic:"hello")'],
    ["Mod-u", "hello", 'paragraph(underline:"hello")'],
    ["Mod-U", "hello", 'paragraph(underline:"hello")'],
    ["Mod-Shift-s", "hello", 'paragraph(strike:"hello")'],
    ["Mod-e", "hello", 'paragraph(code:"hello")'],
    ["Mod-b", "**hello**", 'paragraph("hello")'],
    ["Mod-Alt-0", "## hello", 'paragraph("hello")'],
    ["Mod-Alt-1", "hello", 'heading("hello")'],
    ["Mod-Alt-1", "# hello", 'paragraph("hello")'],
    ["Mod-Alt-3", "# hello", 'heading[level=3]("hello")'],
    ["Mod-Alt-6", "hello", 'heading[level=6]("hello")'],
    ["Mod-Shift-7", "hello", 'orderedList(listItem(paragraph("hello")))'],
    ["Mod-Shift-7", "- hello", 'orderedList(listItem(paragraph("hello")))'],
    ["Mod-Shift-8", "hello", 'bulletList(listItem(paragraph("hello")))'],
    ["Mod-Shift-8", "- hello", 'paragraph("hello")'],
    ["Mod-Shift-9", "hello", 'taskList(taskItem(paragraph("hello")))'],
    ["Mod-Shift-b", "hello", 'blockquote(paragraph("hello"))'],
    ["Mod-Alt-c", "**hello**", 'codeBlock("hello")'],
    ["Mod-Alt-c", "```\nhello\n```", 'paragraph("hello")'],
    ["Mod-Shift-r", "hello", 'paragraph[textAlign=right]("hello")'],
    ["Mod-Shift-r", "# hello", 'heading[textAlign=right]("hello")'],
    ["Mod-Shift-l", "hello", 'paragraph[textAlign=left]("hello")'],
  ])("%s on %j makes %s", (key, markdown, expected) => {
    const { handled, outline } = pressOnAll(markdown, key);
    expect(outline).toBe(expected);
    expect(handled).toBe(true);
  });

  test.each(["Mod-Shift-e", "Mod-Shift-j"])(
    "%s is left to the web view",
    (key) => {
      expect(pressOnAll("hello", key)).toEqual({
        handled: false,
        outline: 'paragraph("hello")',
      });
    },
  );
});

describe("history keys", () => {
  function typedThenPressed(...keys) {
    editor = createTestEditor("");
    typeText(editor, "abc");
    return keys.map(([key, options]) => {
      pressKey(editor, key, options);
      return outlineDocument(editor);
    });
  }

  test("Mod-z undoes, Shift-Mod-z and Mod-y redo", () => {
    expect(
      typedThenPressed(["Mod-z"], ["Shift-Mod-z"], ["Mod-z"], ["Mod-y"]),
    ).toEqual([
      "paragraph",
      'paragraph("abc")',
      "paragraph",
      'paragraph("abc")',
    ]);
  });

  test("the Cyrillic letter on the Z key undoes too", () => {
    expect(typedThenPressed(["Mod-я", { keyCode: 90 }])).toEqual(["paragraph"]);
  });
});

describe("keys by context", () => {
  function pressAt(markdown, ...keys) {
    editor = createTestEditor("");
    loadWithCaret(editor, markdown);
    const handled = keys.map((key) => pressKey(editor, key));
    return { handled, outline: outlineDocument(editor) };
  }

  test.each([
    [
      "Enter",
      "- a‸",
      'bulletList(listItem(paragraph("a")), listItem(paragraph))',
    ],
    [
      "Enter",
      "- [x] a‸",
      'taskList(taskItem[checked=true](paragraph("a")), taskItem(paragraph))',
    ],
    [
      "Enter",
      "- a\n  - b\n  - ‸",
      'bulletList(listItem(paragraph("a"), bulletList(listItem(paragraph("b")))), listItem(paragraph))',
    ],
    ["Enter", "- ‸", "paragraph"],
    ["Enter", "> ‸", "paragraph"],
    ["Shift-Enter", "a‸", 'paragraph("a", hardBreak)'],
    ["Mod-Enter", "a‸", 'paragraph("a", hardBreak)'],
    ["Shift-Enter", "```\na‸\n```", 'codeBlock("a") paragraph'],
    [
      "Tab",
      "- a\n- b‸",
      'bulletList(listItem(paragraph("a"), bulletList(listItem(paragraph("b")))))',
    ],
    [
      "Shift-Tab",
      "- a\n  - b‸",
      'bulletList(listItem(paragraph("a")), listItem(paragraph("b")))',
    ],
    [
      "Shift-Tab",
      "- [ ] a\n- [ ] b‸",
      'taskList(taskItem(paragraph("a"))) paragraph("b")',
    ],
    ["ArrowDown", "```\na‸\n```", 'codeBlock("a") paragraph'],
    [
      "ArrowRight",
      "[site](https://a.example)‸",
      'paragraph(link{href=https://a.example}:"site", " ")',
    ],
    ["ArrowRight", "`code`‸", 'paragraph(code:"code", " ")'],
    ["Backspace", "- a\n\n‸b", 'bulletList(listItem(paragraph("ab")))'],
    [
      "Backspace",
      "- a\n- ‸b\n- c",
      'bulletList(listItem(paragraph("ab")), listItem(paragraph("c")))',
    ],
    [
      "Backspace",
      "- [x] a\n- [ ] ‸b",
      'taskList(taskItem[checked=true](paragraph("ab")))',
    ],
    [
      "Backspace",
      "1. a\n   1. ‸b",
      'orderedList(listItem(paragraph("a")), listItem(paragraph("b")))',
    ],
    [
      "Backspace",
      "- a\n  - n\n- ‸b",
      'bulletList(listItem(paragraph("a"), bulletList(listItem(paragraph("n"))))) paragraph("b")',
    ],
    [
      "Backspace",
      "- ‸a\n- b",
      'paragraph("a") bulletList(listItem(paragraph("b")))',
    ],
    ["Backspace", "```\n‸a\n```", 'paragraph("a")'],
    ["Backspace", "first\n\n```\n‸g\n```", 'paragraph("first") paragraph("g")'],
    [
      "Backspace",
      "# Title\n\n```\n‸let a = 1\n```",
      'heading("Title") paragraph("let a = 1")',
    ],
    ["Backspace", "first\n\n```\n‸\n```", 'paragraph("first") paragraph'],
    [
      "Backspace",
      "> quote\n\n```\n‸a\n```",
      'blockquote(paragraph("quote")) paragraph("a")',
    ],
    ["Delete", "- a‸\n- b", 'bulletList(listItem(paragraph("ab")))'],
  ])("%s in %j makes %s", (key, markdown, expected) => {
    const { handled, outline } = pressAt(markdown, key);
    expect(outline).toBe(expected);
    expect(handled).toEqual([true]);
  });

  test.each([
    ["Tab", "- [ ] a\n- [ ] b‸"],
    ["Tab", "```\na‸\n```"],
    ["Tab", "a‸"],
    ["Tab", "- a\n\n‸b"],
    ["ArrowRight", "[site](https://a.example)‸ after"],
  ])("%s in %j is left to the web view", (key, markdown) => {
    const before = createTestEditor("");
    loadWithCaret(before, markdown);
    const unchanged = outlineDocument(before);
    destroyTestEditor(before);
    expect(pressAt(markdown, key)).toEqual({
      handled: [false],
      outline: unchanged,
    });
  });

  test("three Enters at the end of a code block leave it without empty lines", () => {
    expect(pressAt("```\na‸\n```", "Enter", "Enter", "Enter")).toEqual({
      handled: [true, true, true],
      outline: 'codeBlock("a") paragraph',
    });
  });

  test.each(["Enter", "Shift-Enter"])(
    "after %s the text marks continue and a link does not",
    (key) => {
      editor = createTestEditor("");
      loadWithCaret(editor, "***~~[a](https://a.example)~~***‸");
      pressKey(editor, key);
      typeText(editor, "b");
      const { marks } = editor.state.selection.$from.nodeBefore;
      expect(marks.map((mark) => mark.type.name)).toEqual([
        "bold",
        "italic",
        "strike",
      ]);
    },
  );

  test("Backspace after selecting the whole document leaves a plain paragraph", () => {
    expect(pressAt("# Title‸\n\n- item", "Mod-a", "Backspace").outline).toBe(
      "paragraph",
    );
  });
});

describe("keys in tables", () => {
  function inTable(typed, ...keys) {
    editor = createTestEditor("");
    editor.commands.insertTable({ rows: 2, cols: 2, withHeaderRow: true });
    typeText(editor, typed);
    return keys.map((key) => pressKey(editor, key));
  }

  const cell = (type, text) =>
    text ? `${type}(paragraph("${text}"))` : `${type}(paragraph)`;
  const table = (...rows) =>
    `table(${rows.map((cells) => `tableRow(${cells.join(", ")})`).join(", ")})`;

  test("Tab moves through the cells and adds a row after the last", () => {
    expect(inTable("a", "Tab", "Tab", "Tab", "Tab")).toEqual([
      true,
      true,
      true,
      true,
    ]);
    typeText(editor, "e");
    expect(outlineDocument(editor)).toBe(
      table(
        [cell("tableHeader", "a"), cell("tableHeader")],
        [cell("tableCell"), cell("tableCell")],
        [cell("tableCell", "e"), cell("tableCell")],
      ),
    );
  });

  test("Shift-Tab goes back a cell", () => {
    inTable("a", "Tab", "Shift-Tab");
    typeText(editor, "b");
    expect(outlineDocument(editor)).toContain(cell("tableHeader", "b"));
  });

  test.each(["Backspace", "Delete", "Mod-Backspace"])(
    "%s with every cell selected removes the table",
    (key) => {
      inTable("a");
      selectCells(editor, 0, 3);
      expect(pressKey(editor, key)).toBe(true);
      expect(outlineDocument(editor)).toBe("paragraph");
    },
  );

  test("Backspace with some cells selected empties them", () => {
    inTable("a", "Tab");
    typeText(editor, "b");
    selectCells(editor, 0, 0);
    pressKey(editor, "Backspace");
    expect(outlineDocument(editor)).toBe(
      table(
        [cell("tableHeader"), cell("tableHeader", "b")],
        [cell("tableCell"), cell("tableCell")],
      ),
    );
  });
});
