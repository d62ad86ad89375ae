// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { documentTextPieces } from "./document-text.js";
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

const documentText = (doc, pieceLength) =>
  [...documentTextPieces(doc, pieceLength)].join("");

describe("documentTextPieces", () => {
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

  test.each([
    ["one piece", 1_000_000, (count) => count === 1],
    ["a piece per block", 1, (count, blocks) => count === blocks],
    [
      "pieces of a few blocks",
      400,
      (count, blocks) => count > 1 && count < blocks,
    ],
  ])(
    "in %s, joins into the editor's JSON, serialised, cut between blocks",
    (_, pieceLength, rightCount) => {
      const editor = createTestEditor(`${SOURCE}\n\nÉtoile 🎉 \u2028 "quoted"`);
      const doc = editor.state.doc;
      const pieces = [...documentTextPieces(doc, pieceLength)];
      expect(pieces.join("")).toBe(JSON.stringify(editor.getJSON()));
      expect(rightCount(pieces.length, doc.childCount)).toBe(true);
      for (const piece of pieces.slice(0, -1)) {
        expect(piece.length).toBeGreaterThanOrEqual(pieceLength);
        expect(piece.endsWith("}")).toBe(true);
      }
      expect([...documentTextPieces(doc, pieceLength)]).toEqual(pieces);
    },
  );

  test.each([
    { letters: "only Latin-1", letter: "é", shortest: 400, longest: 560 },
    { letters: "past Latin-1", letter: "ő", shortest: 200, longest: 399 },
  ])(
    "cuts a text of letters $letters into pieces of $shortest to $longest characters",
    ({ letter, shortest, longest }) => {
      const paragraphs = Array(24).fill(letter.repeat(60));
      const editor = createTestEditor(paragraphs.join("\n\n"));
      const pieces = [...documentTextPieces(editor.state.doc, 400)];
      expect(pieces.join("")).toBe(JSON.stringify(editor.getJSON()));
      for (const piece of pieces.slice(0, -1)) {
        expect(piece.length).toBeGreaterThanOrEqual(shortest);
        expect(piece.length).toBeLessThanOrEqual(longest);
      }
    },
  );

  test("makes each piece only when it is asked for", () => {
    const editor = createTestEditor(SOURCE);
    const doc = editor.state.doc;
    const last = vi.spyOn(doc.lastChild, "toJSON");
    const iterator = documentTextPieces(doc, 1)[Symbol.iterator]();
    iterator.next();
    expect(last).not.toHaveBeenCalled();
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
