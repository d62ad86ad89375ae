// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createTestEditor, destroyTestEditors } from "$testing/test-editor.js";
import {
  doc,
  li,
  bullets,
  p,
  table,
  row,
  td,
  task,
  tasks,
  text,
} from "$testing/document-json.js";
import { withoutOverflowAnchor } from "$testing/engine-without-overflow-anchor.js";
import {
  MIN_BLOCKS,
  PLACEHOLDER_CLASS,
  REST_DELAY_MS,
} from "./offscreen-blocks.js";
import { layoutRect } from "../layout-rect.js";

// As in WebKit, which has no `overflow-anchor`: the editor keeps the page still itself.
const inWebKit =
  (body) =>
  (...args) =>
    withoutOverflowAnchor(() => body(...args));

const WINDOW_HEIGHT = 1000;
let BLOCK_HEIGHT = 100;
const TALL_HEIGHT = 250;

// Lays the editor's top-level elements out one below the other: a placeholder as tall as its
// inline height and bottom padding (nothing when hidden), a drawn block BLOCK_HEIGHT tall
// (TALL_HEIGHT when its text says "tall"), the page scrolled down by the root element's scrollTop.
function layOut(view) {
  const placeholderHeight = ({ style }) =>
    style.display === "none"
      ? 0
      : parseFloat(style.height) + (parseFloat(style.paddingBottom) || 0);
  const heightOf = (element) =>
    element.classList.contains(PLACEHOLDER_CLASS)
      ? placeholderHeight(element)
      : element.textContent.includes("tall")
        ? TALL_HEIGHT
        : BLOCK_HEIGHT;
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(
    /** @type {(this: HTMLElement) => DOMRect} */ (
      function () {
        const children = [...view.dom.children];
        const index = children.indexOf(this);
        if (index < 0 || this.style.display === "none") {
          return { top: 0, bottom: 0, height: 0 };
        }
        let top = -document.documentElement.scrollTop;
        for (let i = 0; i < index; i++) top += heightOf(children[i]);
        const height = heightOf(this);
        return { top, bottom: top + height, height };
      }
    ),
  );
}

// Until the window has been at rest long enough and the next frame has come.
const nextFrame = () =>
  new Promise((resolve) =>
    setTimeout(
      () => requestAnimationFrame(() => setTimeout(resolve)),
      REST_DELAY_MS,
    ),
  );

function scrollTo(view, index) {
  document.documentElement.scrollTop += layoutRect(
    view.dom.children[index],
  ).top;
  window.dispatchEvent(new Event("scroll"));
}

const isPlaceholder = (element) =>
  element.classList.contains(PLACEHOLDER_CLASS);

function paragraphs(count, textOf = (index) => `Block ${index}`) {
  return doc(
    ...Array.from({ length: count }, (_, index) => p(text(textOf(index)))),
  );
}

async function openLaidOut(content) {
  const editor = createTestEditor(content);
  layOut(editor.view);
  await nextFrame();
  return editor;
}

beforeEach(() => {
  BLOCK_HEIGHT = 100;
  document.documentElement.scrollTop = 0;
  vi.spyOn(window, "innerHeight", "get").mockReturnValue(WINDOW_HEIGHT);
});

afterEach(() => {
  destroyTestEditors();
  vi.restoreAllMocks();
});

vi.setConfig({ testTimeout: 30000 });

describe("which top-level blocks are drawn", () => {
  const COUNT = 2 * MIN_BLOCKS;
  const startOf = (editor, index) => {
    let pos = 0;
    for (let i = 0; i < index; i++) pos += editor.state.doc.child(i).nodeSize;
    return pos;
  };

  test.each([
    [
      "the caret's block",
      (editor) => editor.commands.setTextSelection(startOf(editor, 250) + 2),
      [250],
    ],
    [
      "both ends of a selection",
      (editor) =>
        editor.commands.setTextSelection({
          from: startOf(editor, 120) + 1,
          to: startOf(editor, 280) + 3,
        }),
      [120, 280],
    ],
    [
      "the active search match's block",
      (editor) => editor.commands.setSearch("Block 25", 1),
      [250],
    ],
    ["the first and last blocks", () => {}, [0, COUNT - 1]],
  ])(
    "%s, wherever the window is",
    inWebKit(async (_, act, indices) => {
      const editor = await openLaidOut(paragraphs(COUNT));
      const { view } = editor;
      scrollTo(view, 200);
      act(editor);
      await nextFrame();
      const elements = [...view.dom.children];
      expect(elements).toHaveLength(COUNT);
      for (const index of indices) {
        expect(isPlaceholder(elements[index])).toBe(false);
        expect(elements[index].textContent).toBe(
          editor.state.doc.child(index).textContent,
        );
      }
    }),
  );

  test.each([
    ["near the top", 0],
    ["in the middle", 200],
    ["near the end", MIN_BLOCKS - 20],
  ])(
    "scrolled %s: the blocks within a window height are drawn, those far away are not",
    inWebKit(async (_, target) => {
      const editor = await openLaidOut(paragraphs(COUNT));
      const { view } = editor;
      scrollTo(view, target);
      await nextFrame();
      const pinned = new Set([0, COUNT - 1]);
      [...view.dom.children].forEach((element, index) => {
        const { top, bottom } = layoutRect(element);
        if (bottom > -WINDOW_HEIGHT && top < 2 * WINDOW_HEIGHT) {
          expect(isPlaceholder(element), `block ${index}`).toBe(false);
        } else if (bottom < -5 * WINDOW_HEIGHT || top > 6 * WINDOW_HEIGHT) {
          expect(isPlaceholder(element), `block ${index}`).toBe(
            !pinned.has(index),
          );
        }
      });
    }),
  );

  test.each([
    ["one block fewer", MIN_BLOCKS - 1, 0],
    ["the threshold", MIN_BLOCKS, MIN_BLOCKS - 100],
  ])(
    "a document of %s draws placeholders only from the threshold",
    inWebKit(async (_, count, atLeast) => {
      const editor = await openLaidOut(paragraphs(count));
      const { view } = editor;
      scrollTo(view, Math.floor(count / 2));
      await nextFrame();
      const placeholders = view.dom.querySelectorAll(
        `:scope > .${PLACEHOLDER_CLASS}`,
      );
      expect(placeholders.length >= atLeast).toBe(true);
      if (atLeast === 0) expect(placeholders).toHaveLength(0);
    }),
  );
});

describe("placeholder heights", () => {
  const COUNT = 2 * MIN_BLOCKS;
  const TALL = 150;
  const content = () =>
    paragraphs(COUNT, (index) =>
      index === TALL ? "A tall block" : `Block ${index}`,
    );

  async function measuredThenLeft() {
    const editor = await openLaidOut(content());
    const { view } = editor;
    scrollTo(view, TALL);
    await nextFrame();
    expect(isPlaceholder(view.dom.children[TALL])).toBe(false);
    scrollTo(view, COUNT - 50);
    await nextFrame();
    return editor;
  }

  test(
    "a block drawn once keeps its measured height as a placeholder",
    inWebKit(async () => {
      const { view } = await measuredThenLeft();
      const element = /** @type {HTMLElement} */ (view.dom.children[TALL]);
      expect(isPlaceholder(element)).toBe(true);
      expect(element.style.height).toBe(`${TALL_HEIGHT}px`);
    }),
  );

  test(
    "the measured height survives an edit elsewhere",
    inWebKit(async () => {
      const editor = await measuredThenLeft();
      const { view } = editor;
      editor.commands.insertContentAt(view.state.doc.content.size - 1, "typed");
      editor.commands.insertContentAt(1, "typed at the top");
      await nextFrame();
      const element = /** @type {HTMLElement} */ (view.dom.children[TALL]);
      expect(isPlaceholder(element)).toBe(true);
      expect(element.style.height).toBe(`${TALL_HEIGHT}px`);
    }),
  );
});

describe("blocks inside drawn blocks", () => {
  const COUNT = 2 * MIN_BLOCKS;
  const LIST = 3;
  const TASKS = 4;
  const TABLE = 5;
  const content = () => {
    const document = paragraphs(COUNT);
    document.content[LIST] = bullets(true, li("one"), li("two"));
    document.content[TASKS] = tasks(task(false, p(text("to do"))));
    document.content[TABLE] = table(row(td(p(text("cell")))));
    return document;
  };

  test(
    "keep their own views, also when added by an edit",
    inWebKit(async () => {
      const editor = await openLaidOut(content());
      const { view } = editor;
      const list = view.dom.children[LIST];
      const start = view.posAtDOM(list.querySelector("p"), 0);
      editor
        .chain()
        .setTextSelection(start + 3)
        .splitListItem("listItem")
        .run();
      await nextFrame();
      expect(list.querySelectorAll(`li > p`)).toHaveLength(3);
      expect(
        view.dom.querySelectorAll(`li .${PLACEHOLDER_CLASS}`),
      ).toHaveLength(0);
      expect(
        view.dom.children[TASKS].querySelector("input[type=checkbox]"),
      ).not.toBeNull();
      expect(view.dom.children[TABLE].classList.contains("tableWrapper")).toBe(
        true,
      );
    }),
  );

  test(
    "come back with their own views after being placeholders",
    inWebKit(async () => {
      const editor = await openLaidOut(content());
      const { view } = editor;
      scrollTo(view, COUNT - 50);
      await nextFrame();
      expect(isPlaceholder(view.dom.children[TABLE])).toBe(true);
      scrollTo(view, 0);
      await nextFrame();
      expect(
        view.dom.children[TASKS].querySelector("input[type=checkbox]"),
      ).not.toBeNull();
      expect(view.dom.children[TABLE].classList.contains("tableWrapper")).toBe(
        true,
      );
      expect(view.dom.children[TABLE].textContent).toBe("cell");
    }),
  );
});

describe("the text on the screen", () => {
  const firstOnScreen = (view) =>
    [...view.dom.children].find((element) => layoutRect(element).bottom > 0);

  test(
    "stays in place when the blocks above it are drawn",
    inWebKit(async () => {
      const editor = await openLaidOut(paragraphs(2 * MIN_BLOCKS));
      const { view } = editor;
      document.documentElement.scrollTop +=
        layoutRect(view.dom.children[150]).top + 30;
      const shown = firstOnScreen(view);
      const { top } = layoutRect(shown);
      const index = [...view.dom.children].indexOf(shown);
      window.dispatchEvent(new Event("scroll"));
      await nextFrame();
      expect(isPlaceholder(view.dom.children[index - 10])).toBe(false);
      expect(layoutRect(view.dom.children[index]).top).toBeCloseTo(top);
    }),
  );

  test(
    "stays in place when the window is resized and the drawn blocks grow",
    inWebKit(async () => {
      const editor = await openLaidOut(paragraphs(2 * MIN_BLOCKS));
      const { view } = editor;
      scrollTo(view, 150);
      await nextFrame();
      const shown = firstOnScreen(view);
      const { top } = layoutRect(shown);
      BLOCK_HEIGHT = 150;
      window.dispatchEvent(new Event("resize"));
      await nextFrame();
      expect(shown.isConnected).toBe(true);
      expect(layoutRect(shown).top).toBeCloseTo(top);
    }),
  );
});
