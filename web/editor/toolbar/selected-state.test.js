// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { createTestEditor } from "$testing/test-editor.js";
import {
  NOTHING_SELECTED,
  readSelectedState,
  trackSelectedState,
} from "./selected-state.js";

let editor;

afterEach(() => editor?.destroy());

/** The flags that are set, by name. */
const setFlags = (state) =>
  Object.keys(state)
    .filter((flag) => state[flag])
    .sort();

describe("readSelectedState", () => {
  it.each([
    ["a plain paragraph", "<p>text</p>", 2, ["paragraph"]],
    ["heading 1", "<h1>text</h1>", 2, ["heading1"]],
    ["heading 2", "<h2>text</h2>", 2, ["heading2"]],
    ["heading 3", "<h3>text</h3>", 2, ["heading3"]],
    ["heading 4 sets no heading flag", "<h4>text</h4>", 2, []],
    [
      "all marks at once",
      '<p><a href="https://example.com/"><strong><em><u><s>text</s></u></em></strong></a></p>',
      2,
      ["bold", "italic", "link", "paragraph", "strike", "underline"],
    ],
    ["inline code", "<p><code>text</code></p>", 2, ["code", "paragraph"]],
    [
      "a bullet list",
      "<ul><li><p>text</p></li></ul>",
      3,
      ["bulletList", "paragraph"],
    ],
    [
      "an ordered list",
      "<ol><li><p>text</p></li></ol>",
      3,
      ["orderedList", "paragraph"],
    ],
    [
      "a task list",
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>text</p></li></ul>',
      3,
      ["paragraph", "taskList"],
    ],
    [
      "left alignment",
      '<p style="text-align: left">text</p>',
      2,
      ["paragraph", "textAlignLeft"],
    ],
    [
      "right alignment",
      '<h2 style="text-align: right">text</h2>',
      2,
      ["heading2", "textAlignRight"],
    ],
  ])("%s", (_, content, caret, expected) => {
    editor = createTestEditor(content, caret);
    const state = readSelectedState(editor);
    expect(Object.keys(state).sort()).toEqual(
      Object.keys(NOTHING_SELECTED).sort(),
    );
    expect(setFlags(state)).toEqual(expected);
  });
});

describe("trackSelectedState", () => {
  it("reports after the current task, not at once", async () => {
    editor = createTestEditor("<h1>text</h1>", 2);
    const states = [];
    trackSelectedState(editor, (state) => states.push(setFlags(state)));
    expect(states).toEqual([]);
    await Promise.resolve();
    expect(states).toEqual([["heading1"]]);
  });

  it("reports once for the transactions of one task, with their end state", async () => {
    editor = createTestEditor("<p>text</p>", 2);
    const states = [];
    trackSelectedState(editor, (state) => states.push(setFlags(state)));
    await Promise.resolve();
    editor.commands.setTextSelection({ from: 1, to: 5 });
    editor.commands.toggleBold();
    editor.commands.toggleHeading({ level: 3 });
    expect(states).toEqual([["paragraph"]]);
    await Promise.resolve();
    expect(states).toEqual([["paragraph"], ["bold", "heading3"]]);
  });

  it.each([
    [
      "typing in plain text reports nothing",
      (e) => e.commands.insertContent("more"),
      [],
    ],
    [
      "moving the caret within plain text reports nothing",
      (e) => e.commands.setTextSelection(4),
      [],
    ],
    [
      "moving the caret into bold text reports the new state",
      (e) => e.commands.setTextSelection(9),
      [["bold", "paragraph"]],
    ],
    [
      "turning the paragraph into a heading reports the new state",
      (e) => e.commands.toggleHeading({ level: 1 }),
      [["heading1"]],
    ],
  ])("after the first report, %s", async (_, change, expected) => {
    editor = createTestEditor("<p>plain <strong>bold</strong></p>", 2);
    const states = [];
    trackSelectedState(editor, (state) => states.push(setFlags(state)));
    await Promise.resolve();
    states.length = 0;
    change(editor);
    await Promise.resolve();
    expect(states).toEqual(expected);
  });

  it("reports nothing once stopped, also for changes already made", async () => {
    editor = createTestEditor("<p>text</p>", 2);
    const states = [];
    const stop = trackSelectedState(editor, (state) => states.push(state));
    editor.commands.toggleBold();
    stop();
    await Promise.resolve();
    editor.commands.toggleItalic();
    await Promise.resolve();
    expect(states).toEqual([]);
  });
});
