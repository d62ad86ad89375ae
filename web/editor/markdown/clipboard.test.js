// @vitest-environment happy-dom
import { afterEach, expect, it } from "vitest";
import { TextSelection } from "@tiptap/pm/state";
import {
  bold,
  bullets,
  doc,
  h,
  li,
  ordered,
  p,
  text as t,
} from "$testing/document-json.js";
import { createTestEditor, destroyTestEditors } from "$testing/test-editor.js";

afterEach(destroyTestEditors);

function copyRange(editor, from, to, type = "copy") {
  const { state, view } = editor;
  view.dispatch(
    state.tr.setSelection(TextSelection.create(state.doc, from, to)),
  );
  const clipboardData = new DataTransfer();
  view.dom.dispatchEvent(
    new ClipboardEvent(type, {
      clipboardData,
      bubbles: true,
      cancelable: true,
    }),
  );
  return clipboardData;
}

it("copies the selected range as Markdown text beside the HTML", () => {
  const editor = createTestEditor(
    doc(
      h(2, t("Title")),
      p(t("some "), t("bold", bold), t(" text")),
      ordered(0, true, li("zero")),
    ),
  );
  const data = copyRange(editor, 1, editor.state.doc.content.size - 3);
  expect(data.getData("text/plain")).toBe(
    "## Title\n\nsome **bold** text\n\n0. zero",
  );
  expect(data.getData("text/html")).toContain("<strong>bold</strong>");
});

it("writes a partly selected block as a whole block holding the selection", () => {
  const editor = createTestEditor(
    doc(bullets(true, li("first"), li("second"))),
  );
  const secondStart = editor.state.doc
    .resolve(editor.state.doc.content.size - 3)
    .start();
  const data = copyRange(editor, secondStart + 2, secondStart + 5);
  expect(data.getData("text/plain")).toBe("- con");
});

it("puts Markdown on the clipboard when cutting", () => {
  const editor = createTestEditor(doc(p(t("keep "), t("cut", bold))));
  const data = copyRange(editor, 6, 9, "cut");
  expect(data.getData("text/plain")).toBe("**cut**");
  expect(editor.getText()).toBe("keep ");
});
