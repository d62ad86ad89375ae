// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { createTestEditor } from "$testing/test-editor.js";
import { NOTHING_SELECTED, readSelectedState } from "./selected-state.js";
import { TOOLBAR_BUTTONS } from "./toolbar-buttons.js";

/** @typedef {import("@tiptap/core").JSONContent} JSONContent */

let editor;

afterEach(() => {
  editor?.destroy();
  editor = undefined;
  vi.restoreAllMocks();
});

/**
 * @param {string} message
 * @returns {never}
 */
function unexpectedDialog(message) {
  throw new Error(`unexpected dialog "${message}"`);
}

/** Presses the button titled `title` the way the toolbar does. */
function press(title, context = {}) {
  const button = TOOLBAR_BUTTONS.find((candidate) => candidate.title === title);
  button.run({
    editor,
    selected: editor ? readSelectedState(editor) : NOTHING_SELECTED,
    dialogs: { prompt: unexpectedDialog, alert: unexpectedDialog },
    clipboard: { writeText: async () => {} },
    ...context,
  });
}

describe("the formatting buttons", () => {
  it.each([
    ["Paragraph", "<h3>text</h3>", 2, "<p>text</p>"],
    ["Paragraph", "<p>text</p>", 2, "<p>text</p>"],
    ["Heading 1", "<p>text</p>", 2, "<h1>text</h1>"],
    ["Heading 2", "<h2>text</h2>", 2, "<p>text</p>"],
    ["Heading 3", "<h1>text</h1>", 2, "<h3>text</h3>"],
    ["Bold", "<p>text</p>", [1, 5], "<p><strong>text</strong></p>"],
    ["Italic", "<p><em>text</em></p>", [1, 5], "<p>text</p>"],
    ["Underline", "<p>text</p>", [1, 3], "<p><u>te</u>xt</p>"],
    ["Strikethrough", "<p>text</p>", [1, 5], "<p><s>text</s></p>"],
    ["Code", "<p>text</p>", [1, 5], "<p><code>text</code></p>"],
    [
      "Bullet List",
      "<p>text</p>",
      2,
      '<ul class="tight" data-tight="true"><li><p>text</p></li></ul>',
    ],
    [
      "Ordered List",
      "<ul><li><p>text</p></li></ul>",
      3,
      '<ol class="tight" data-tight="true"><li><p>text</p></li></ol>',
    ],
    [
      "Task List",
      "<p>text</p>",
      2,
      '<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>text</p></div></li></ul>',
    ],
    ["Align Left", "<p>text</p>", 2, '<p style="text-align: left;">text</p>'],
    [
      "Align Left",
      '<p style="text-align: left">text</p>',
      2,
      '<p style="text-align: left;">text</p>',
    ],
    [
      "Align Right",
      '<h1 style="text-align: left">text</h1>',
      2,
      '<h1 style="text-align: right;">text</h1>',
    ],
    ["Add Column After", "<p>text</p>", 2, "<p>text</p>"],
    ["Delete Table", "<p>text</p>", 2, "<p>text</p>"],
    [
      "Clear Formatting",
      "<blockquote><ul><li><p><strong>te</strong><em>xt</em></p></li></ul></blockquote>",
      [4, 8],
      "<p>text</p>",
    ],
  ])("%s over %s", (title, content, selection, expected) => {
    editor = createTestEditor(content);
    editor.commands.setTextSelection(
      Array.isArray(selection)
        ? { from: selection[0], to: selection[1] }
        : selection,
    );
    press(title);
    expect(editor.getHTML()).toBe(expected);
  });

  it("inserts a 3 by 3 table with a header row and the caret in its first cell", () => {
    editor = createTestEditor("<p></p>", 1);
    press("Insert Table");
    editor.commands.insertContent("first");
    const rows = /** @type {JSONContent[]} */ (
      editor.getJSON().content[0].content
    );
    expect(
      rows.map((row) =>
        row.content.map(
          (cell) =>
            `${cell.type}:${cell.content.map((block) => block.content?.[0]?.text ?? "").join()}`,
        ),
      ),
    ).toEqual([
      ["tableHeader:first", "tableHeader:", "tableHeader:"],
      ["tableCell:", "tableCell:", "tableCell:"],
      ["tableCell:", "tableCell:", "tableCell:"],
    ]);
  });

  it.each([
    ["Add Column Before", 3, 4],
    ["Add Column After", 3, 4],
    ["Delete Column", 3, 2],
    ["Add Row Before", 4, 3],
    ["Add Row After", 4, 3],
    ["Delete Row", 2, 3],
  ])("%s in a table gives %i rows of %i cells", (title, rows, cells) => {
    editor = createTestEditor("<p></p>", 1);
    press("Insert Table");
    press(title);
    const table = /** @type {JSONContent} */ (editor.getJSON().content[0]);
    expect(table.type).toBe("table");
    expect(table.content).toHaveLength(rows);
    expect(table.content.map((row) => row.content.length)).toEqual(
      Array(rows).fill(cells),
    );
  });

  it("undoes and redoes a change", () => {
    editor = createTestEditor("<p>text</p>");
    editor.commands.setTextSelection({ from: 1, to: 5 });
    press("Bold");
    press("Undo");
    expect(editor.getHTML()).toBe("<p>text</p>");
    press("Redo");
    expect(editor.getHTML()).toBe("<p><strong>text</strong></p>");
  });

  it("do nothing without an editor", () => {
    const writeText = vi.fn(async () => {});
    for (const button of TOOLBAR_BUTTONS.filter(
      (candidate) => !candidate.title.startsWith("Copy as"),
    )) {
      expect(() =>
        press(button.title, { clipboard: { writeText } }),
      ).not.toThrow();
    }
    expect(writeText).not.toHaveBeenCalled();
  });
});
