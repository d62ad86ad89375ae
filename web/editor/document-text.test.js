// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { documentText } from "./document-text.js";
import { createTestEditor, destroyTestEditors } from "$testing/test-editor.js";

afterEach(destroyTestEditors);

const SOURCE = [
  "# Title",
  "",
  "Some **bold** text and a [link](https://example.com/).",
  "",
  "- [ ] open",
  "- [x] done",
  "",
  "| a | b |",
  "| --- | --- |",
  "| 1 | 2 |",
  "",
  "```js",
  "let x = 1;",
  "```",
].join("\n");

describe("documentText", () => {
  test("equals the editor's JSON, serialised, after every kind of edit", () => {
    const editor = createTestEditor(SOURCE);
    const edits = [
      () => editor.commands.insertContentAt(3, "new "),
      () =>
        editor
          .chain()
          .setTextSelection({ from: 12, to: 20 })
          .toggleBold()
          .run(),
      () =>
        editor.commands.insertContentAt(
          editor.state.doc.content.size,
          "<p>end</p>",
        ),
      () => editor.commands.deleteRange({ from: 1, to: 4 }),
      () => editor.chain().setTextSelection(2).splitBlock().run(),
      () => editor.commands.setContent(""),
    ];
    expect(documentText(editor.state.doc)).toBe(
      JSON.stringify(editor.getJSON()),
    );
    for (const edit of edits) {
      edit();
      expect(documentText(editor.state.doc)).toBe(
        JSON.stringify(editor.getJSON()),
      );
    }
  });

  test("serialises only the blocks an edit touched", () => {
    const editor = createTestEditor(SOURCE);
    documentText(editor.state.doc);
    editor.commands.insertContentAt(3, "x");
    const doc = editor.state.doc;
    const edited = vi.spyOn(doc.child(0), "toJSON");
    const untouched = vi.spyOn(doc.child(1), "toJSON");
    documentText(doc);
    expect(edited).toHaveBeenCalledOnce();
    expect(untouched).not.toHaveBeenCalled();
  });
});
