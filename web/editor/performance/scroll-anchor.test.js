// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { createExtensions } from "../extensions.js";
import { findScrollAnchor } from "./scroll-anchor.js";
import { PLACEHOLDER_CLASS, PlaceholderRuns } from "./placeholder-runs.js";
import { withoutOverflowAnchor } from "$testing/engine-without-overflow-anchor.js";
import { withOverflowAnchor } from "$testing/engine-with-overflow-anchor.js";

afterEach(() => {
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

// Builds elements from [top, bottom, children] entries, their positions
// given by a mocked getBoundingClientRect.
function layout(entries) {
  const places = new Map();
  const build = (parent, list) =>
    list.map(([top, bottom, children = []]) => {
      const element = document.createElement("div");
      places.set(element, { top, bottom });
      parent.append(element);
      build(element, children);
      return element;
    });
  const root = document.createElement("div");
  document.body.append(root);
  const elements = build(root, entries);
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(
    /** @type {(this: Element) => DOMRect} */ (
      function () {
        return places.get(this) ?? { top: 0, bottom: 0 };
      }
    ),
  );
  return { root, elements };
}

describe("findScrollAnchor", () => {
  const BLOCKS = [
    [0, 100],
    [100, 200],
    [
      200,
      300,
      [
        [200, 250],
        [250, 300],
      ],
    ],
    [300, 400],
  ];
  test.each([
    ["the top block when the page starts in view", 0, [0]],
    ["a block starting within the tolerance above", 115, [1]],
    ["the block after one reaching over the top", 150, [2]],
    ["an inner element of a block reaching over the top", 260, [2, 1]],
    ["the block after an inner element reaching over the top", 290, [3]],
  ])("%s", (_, top, path) => {
    const { root, elements } = layout(BLOCKS);
    const expected = path
      .slice(1)
      .reduce((element, index) => element.children[index], elements[path[0]]);
    expect(findScrollAnchor(root, top)).toBe(expected);
  });

  test("no anchor below the last element", () => {
    const { root } = layout(BLOCKS);
    expect(findScrollAnchor(root, 500)).toBeNull();
  });

  // A block 0–100, a run of placeholders 50, 50 and 100 tall shown as one element 100–300 (the
  // others hidden, with no place on the page), and a block 300–400.
  function layoutWithRun() {
    const { root, elements } = layout([
      [0, 100],
      [100, 300],
      [0, 0],
      [0, 0],
      [300, 400],
    ]);
    const runs = new PlaceholderRuns();
    [50, 50, 100].forEach((height, index) => {
      elements[index + 1].className = PLACEHOLDER_CLASS;
      runs.setHeight(elements[index + 1], height);
    });
    runs.redraw();
    return { root, elements };
  }

  test.each([
    [
      "the hidden placeholder after the run's shown one reaching over the top",
      140,
      2,
    ],
    ["a hidden placeholder after one reaching over the top", 190, 3],
    ["the block after a run reaching over the top", 260, 4],
  ])("over a run of placeholders: %s", (_, top, index) => {
    const { root, elements } = layoutWithRun();
    expect(findScrollAnchor(root, top)).toBe(elements[index]);
  });
});

describe("the page's position across an edit", () => {
  const BLOCK_HEIGHT = 100;
  const GROWTH = 30;
  const EDITOR_TOP = -150;
  let editor;

  afterEach(() => editor.destroy());

  // Three paragraphs laid out one below the other, a paragraph growing
  // when its text is longer than six characters; the page is scrolled so
  // that the viewport starts inside the second one.
  function openEditor() {
    const element = document.createElement("div");
    document.body.append(element);
    editor = new Editor({
      element,
      extensions: createExtensions(),
      content: "<p>first</p><p>second</p><p>third</p>",
    });
    const { view } = editor;
    const height = (node) =>
      BLOCK_HEIGHT + (node.textContent.length > 6 ? GROWTH : 0);
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(
      /** @type {(this: Element) => DOMRect} */ (
        function () {
          if (this === view.dom) return { top: EDITOR_TOP, bottom: 1000 };
          const index = [...view.dom.children].indexOf(this);
          if (index < 0) return { top: 0, bottom: 0 };
          let top = EDITOR_TOP;
          for (let block = 0; block < index; block++) {
            top += height(view.state.doc.child(block));
          }
          return { top, bottom: top + height(view.state.doc.child(index)) };
        }
      ),
    );
    document.elementFromPoint ??= () => null;
    vi.spyOn(document, "elementFromPoint").mockReturnValue(null);
    document.documentElement.scrollTop = 500;
    return view;
  }

  // Where the engine anchors the page itself the page turns that off, and the editor keeps the
  // page still as it does elsewhere.
  /** @type {[string, typeof withOverflowAnchor][]} */
  const ENGINES = [
    ["without overflow-anchor", withoutOverflowAnchor],
    ["with overflow-anchor", withOverflowAnchor],
  ];
  test.each(
    ENGINES.flatMap(([engine, inEngine]) => [
      ["above the anchor moves the page with it", engine, inEngine, 3, GROWTH],
      ["below the anchor leaves the page", engine, inEngine, 17, 0],
    ]),
  )("growing a paragraph %s (%s)", (_, _engine, inEngine, position, shift) =>
    inEngine(() => {
      const view = openEditor();
      view.dispatch(view.state.tr.insertText("xx", position));
      expect(document.documentElement.scrollTop).toBe(500 + shift);
      expect(document.elementFromPoint).not.toHaveBeenCalled();
    }),
  );
});
