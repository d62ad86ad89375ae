// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { Editor, getSchema } from "@tiptap/core";
import { Transform } from "@tiptap/pm/transform";
import { createExtensions } from "../extensions.js";
import { changedTextblockStart } from "./visible-edit-scroll.js";
import { withoutOverflowAnchor } from "./engine-without-overflow-anchor.js";

const schema = getSchema(createExtensions());
const paragraph = (text) => ({
  type: "paragraph",
  content: [{ type: "text", text }],
});
const BEFORE = schema.nodeFromJSON({
  type: "doc",
  content: [paragraph("first"), paragraph("second")],
});
const SECOND_PARAGRAPH = 7;

describe("changedTextblockStart", () => {
  test.each([
    ["text typed into a paragraph", (tr) => tr.insert(10, schema.text("x")), 7],
    ["text deleted from a paragraph", (tr) => tr.delete(9, 11), 7],
    [
      "a mark added in a paragraph",
      (tr) => tr.addMark(8, 10, schema.marks.bold.create()),
      7,
    ],
    ["text deleted across two paragraphs", (tr) => tr.delete(3, 10), null],
    ["a paragraph split", (tr) => tr.split(10), null],
    [
      "a paragraph made a heading",
      (tr) => tr.setBlockType(8, 8, schema.nodes.heading, { level: 1 }),
      null,
    ],
    [
      "a paragraph added",
      (tr) => tr.insert(0, schema.nodes.paragraph.create()),
      null,
    ],
    ["nothing", (tr) => tr, null],
  ])("%s", (_, change, expected) => {
    const after = change(new Transform(BEFORE)).doc;
    expect(changedTextblockStart(BEFORE, after)).toBe(expected);
  });
});

describe("the scroll-position restore around an edit", () => {
  const VIEWPORT_BOTTOM = 2000;
  let editor;

  afterEach(() => {
    editor.options.element.remove();
    editor.destroy();
    vi.restoreAllMocks();
  });

  // An editor across the viewport whose second paragraph starts at
  // `place.top`; `edit` dispatches a change and reports whether ProseMirror
  // looked for an element to keep in place.
  function openEditor(place) {
    const element = document.createElement("div");
    document.body.append(element);
    editor = new Editor({
      element,
      extensions: createExtensions(),
      content: BEFORE.toJSON(),
    });
    const { view } = editor;
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(
      function () {
        const top = this === view.nodeDOM(SECOND_PARAGRAPH) ? place.top : 0;
        const bottom = this === view.dom ? VIEWPORT_BOTTOM : top + 20;
        return { top, bottom, left: 0, right: 800, width: 800 };
      },
    );
    document.elementFromPoint ??= () => null;
    const lookup = vi.spyOn(document, "elementFromPoint").mockReturnValue(null);
    return (change) => {
      lookup.mockClear();
      view.dispatch(change(view.state.tr));
      return lookup.mock.calls.length > 0;
    };
  }

  const typeInSecond = (tr) => tr.insertText("x", 10);
  test.each([
    {
      where: "starting in the viewport",
      top: 300,
      change: typeInSecond,
      runs: false,
    },
    {
      where: "starting just above the viewport",
      top: -15,
      change: typeInSecond,
      runs: false,
    },
    {
      where: "below the viewport",
      top: 5000,
      change: typeInSecond,
      runs: false,
    },
    {
      where: "starting above the viewport",
      top: -400,
      change: typeInSecond,
      runs: true,
    },
    {
      where: "and the one before",
      top: 300,
      change: (tr) => tr.delete(3, 10),
      runs: true,
    },
  ])(
    "edit in a paragraph $where: restore runs $runs",
    ({ top, change, runs }) =>
      withoutOverflowAnchor(() => {
        const edit = openEditor({ top });
        expect(edit(change)).toBe(runs);
      }),
  );

  test("an update after a spared one has its restore", () =>
    withoutOverflowAnchor(async () => {
      const place = { top: 300 };
      const edit = openEditor(place);
      expect(edit(typeInSecond)).toBe(false);
      await Promise.resolve();
      place.top = -400;
      expect(edit(typeInSecond)).toBe(true);
    }));
});
