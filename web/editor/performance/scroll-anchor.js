import { Extension } from "@tiptap/core";
import { firstIndexWhere } from "../first-index-where.js";
import { layoutRect } from "../layout-rect.js";

// An element this far above the viewport's top still serves as the anchor,
// as in ProseMirror's own search.
const ANCHOR_TOLERANCE_PX = 20;

/**
 * The element that keeps its place on the screen across an update: the
 * first one, from the top, that starts at most the tolerance above `top`.
 * The search goes down level by level from `root` into the element that
 * reaches over `top`, finding each level's element by bisection, since the
 * children of a block follow each other down the page. Null when no element
 * starts below `top`.
 */
export function findScrollAnchor(root, top) {
  const limit = top - ANCHOR_TOLERANCE_PX;
  let parent = root;
  for (;;) {
    const { children } = parent;
    const low = firstIndexWhere(
      children,
      (child) => layoutRect(child).bottom > limit,
    );
    if (low === children.length) return elementAfter(parent, root);
    const child = children[low];
    if (layoutRect(child).top >= limit) return child;
    parent = child;
  }
}

function elementAfter(element, root) {
  for (let node = element; node && node !== root; node = node.parentElement) {
    if (node.nextElementSibling) return node.nextElementSibling;
  }
  return null;
}

function scrollStack(element) {
  const stack = [];
  for (let node = element; node instanceof Element; node = node.parentNode) {
    stack.push({ node, top: node.scrollTop, left: node.scrollLeft });
  }
  return stack;
}

// The top-level elements on the screen from the one reaching over `top`, with
// their places: when the anchor is drawn again by the update, the first of
// them that the update kept serves instead, or else, for an update that left
// the document as it was, the element drawn in the first one's place.
function elementsOnScreen(root, top) {
  const { children } = root;
  const first = firstIndexWhere(
    children,
    (child) => layoutRect(child).bottom > top - ANCHOR_TOLERANCE_PX,
  );
  const elements = [];
  for (let index = first; index < children.length; index++) {
    const element = children[index];
    const elementTop = layoutRect(element).top;
    if (elementTop >= window.innerHeight) break;
    elements.push({ element, index, top: elementTop });
  }
  return elements;
}

function storeScrollPosition(view) {
  const viewportTop = Math.max(0, view.dom.getBoundingClientRect().top);
  const anchor = findScrollAnchor(view.dom, viewportTop);
  return {
    anchor,
    anchorTop: anchor && layoutRect(anchor).top,
    onScreen: elementsOnScreen(view.dom, viewportTop),
    stack: scrollStack(view.dom),
  };
}

function anchorShift(view, { anchor, anchorTop, onScreen }, docChanged) {
  if (anchor?.isConnected) {
    return layoutRect(anchor).top - anchorTop;
  }
  const kept = onScreen.find(({ element }) => element.isConnected);
  if (kept) return layoutRect(kept.element).top - kept.top;
  const [first] = onScreen;
  const redrawn = first && !docChanged && view.dom.children[first.index];
  return redrawn ? layoutRect(redrawn).top - first.top : 0;
}

function restoreScrollPosition(view, stored, docChanged) {
  const { stack } = stored;
  const shift = anchorShift(view, stored, docChanged);
  // At once: the page's smooth scrolling would show the jump and then undo it.
  for (const { node, top, left } of stack) {
    if (node.scrollTop !== top + shift || node.scrollLeft !== left) {
      node.scrollTo({ top: top + shift, left, behavior: "instant" });
    }
  }
}

/**
 * Keeps the page still across the editor's updates, in place of
 * ProseMirror's own way, which finds the element to keep in place by
 * hit-testing rows of the viewport before every update: each hit test takes
 * time in proportion to the document, which made every key and caret move
 * in a large document slow. The anchor here is found by bisection over the
 * elements' positions. ProseMirror leaves its own restore out when the
 * editor's element has an `overflowAnchor` style property; in engines
 * without `overflow-anchor` one is set from just before the editor
 * dispatches an update until the task ends. In engines with it, the page
 * turns the engine's own anchoring off (global.css), which would move the
 * page a second time and does not know which blocks are estimates.
 */
export const ScrollAnchor = Extension.create({
  name: "scrollAnchor",

  onBeforeCreate() {
    const { editor } = this;
    let stored = null;
    editor.on("beforeTransaction", ({ nextState }) => {
      stored = null;
      // Transactions can come before the view is mounted.
      // @ts-expect-error private in TipTap's types; the `view` getter never gives undefined
      const view = editor.editorView;
      if (!view) return;
      const { style } = view.dom;
      delete style.overflowAnchor;
      if (!("overflowAnchor" in style)) {
        style.overflowAnchor = "none";
        queueMicrotask(() => delete style.overflowAnchor);
      }
      // ProseMirror scrolls to the selection instead.
      if (nextState.scrollToSelection > view.state.scrollToSelection) return;
      stored = storeScrollPosition(view);
    });
    editor.on("transaction", ({ transaction }) => {
      if (stored) {
        restoreScrollPosition(editor.view, stored, transaction.docChanged);
      }
      stored = null;
    });
  },
});
