// The drawn range follows the window: while it scrolls, from its top down; once it is at rest and
// after every update, around it.
import { firstIndexWhere } from "../first-index-where.js";
import { layoutRect } from "../layout-rect.js";
import {
  drawRangeTransaction,
  readOffscreenBlocks,
} from "./offscreen-state.js";
import { readPendingDomChanges } from "./prosemirror-internals.js";
import { blockLayout, fromSteadyOffset } from "./steady-offset.js";

/**
 * Once the window is at rest, the blocks this many window heights above and below it are drawn.
 * Always the same margin, so that the blocks around a window at rest carry measured heights
 * however the window got there. Blocks further off keep the heights measured when they were
 * last drawn, so a remembered offset is kept as a steady offset (`steadyScrollOffset`).
 */
const FAR_WINDOWS = 2;
/**
 * While the window scrolls, the blocks this many window heights below it are drawn with those on
 * it. Every redraw walks all the document's blocks, so fewer, larger redraws cost less.
 */
const AHEAD_WINDOWS = 3;
/** Drawn blocks this far from the window go back to placeholders. */
const KEEP_WINDOWS = 4;
/** The window is at rest once it has not scrolled for this long. */
export const REST_DELAY_MS = 100;
/** The events by which the user moves the window or the caret. */
const USER_MOVES = ["wheel", "keydown", "mousedown", "touchstart"];

/** @typedef {import("./offscreen-state.js").Range} Range */

/** True for a scroll of `distance` pixels that jumps beyond the blocks drawn around the window. */
export const isFarJump = (distance) =>
  Math.abs(distance) > FAR_WINDOWS * window.innerHeight;

/** The range first drawn: the blocks from the top down to the far margin below the window. */
export function initialRange(doc, heights, view) {
  const limit = window.innerHeight * (1 + FAR_WINDOWS);
  let reached = 0;
  let to = 0;
  for (let index = 0; index < doc.childCount && reached < limit; index++) {
    const node = doc.child(index);
    reached += heights.heightOf(node, view);
    to += node.nodeSize;
  }
  return { from: 0, to };
}

/** The top-level block range between window coordinates `top` and `bottom`, or null. */
function blockRangeBetween(view, top, bottom) {
  const elements = view.dom.children;
  if (elements.length === 0) return null;
  const first = firstIndexWhere(
    elements,
    (element) => layoutRect(element).bottom > top,
  );
  const last =
    firstIndexWhere(elements, (element) => layoutRect(element).top >= bottom) -
    1;
  if (first >= elements.length || last < 0 || last < first) return null;
  const from = positionBefore(view, first);
  const lastStart = positionBefore(view, last);
  const lastBlock = view.state.doc.nodeAt(lastStart);
  return { from, to: lastStart + (lastBlock?.nodeSize ?? 0) };
}

/**
 * The position before the child element at `index` of the editor's element. While that element
 * holds only elements, as it does, the index is also the element's offset among the child
 * nodes; otherwise the nodes before it are counted.
 */
function positionBefore(view, index) {
  const element = view.dom.children[index];
  let offset = index;
  if (view.dom.childNodes[index] !== element) {
    offset = 0;
    for (
      let node = element.previousSibling;
      node;
      node = node.previousSibling
    ) {
      offset++;
    }
  }
  return view.posAtDOM(view.dom, offset, 1);
}

const covers = (outer, inner) =>
  outer.from <= inner.from && outer.to >= inner.to;
const sameRange = (a, b) => a.from === b.from && a.to === b.to;

/** The first top-level element on the screen and its place, or null. */
function firstShown(view) {
  const { children } = view.dom;
  const index = firstIndexWhere(
    children,
    (element) => layoutRect(element).bottom > 0,
  );
  if (index >= children.length) return null;
  const element = children[index];
  return { element, top: layoutRect(element).top };
}

/** Scrolls so that `shown`, as `firstShown` saw it, is back where it was. */
function keepShown(shown) {
  if (!shown?.element.isConnected) return;
  const shift = layoutRect(shown.element).top - shown.top;
  if (shift !== 0) window.scrollBy({ top: shift, behavior: "instant" });
}

/**
 * The range to draw once the window is at rest: when the blocks within the far margin are not
 * all drawn, or blocks beyond the keeping margin are, the blocks within the far margin.
 */
function rangeAtRest(view, range) {
  const height = window.innerHeight;
  const between = (windows) =>
    blockRangeBetween(view, -windows * height, (1 + windows) * height);
  const far = between(FAR_WINDOWS);
  if (far === null) return null;
  if (covers(range, far) && covers(between(KEEP_WINDOWS), range)) return null;
  return far;
}

/**
 * The range to draw while the window scrolls: when a block on the screen is not drawn, the
 * blocks from the window's top down to the margin ahead. Nothing above the window's top changes,
 * so the page needs no scrolling to stay still, which would stop an animated scroll half way.
 */
function rangeWhileScrolling(view, range) {
  const height = window.innerHeight;
  const onScreen = blockRangeBetween(view, 0, height);
  if (onScreen === null || covers(range, onScreen)) return null;
  const below = blockRangeBetween(view, 0, (1 + AHEAD_WINDOWS) * height);
  return { from: onScreen.from, to: below.to };
}

/** Brings the drawn range in step with the window; true when it changed. */
function followWindow(view, heights, rangeToDraw) {
  if (view.composing || view.isDestroyed) return false;
  if (!readOffscreenBlocks(view.state)?.active) return false;
  readPendingDomChanges(view);
  heights.measureDrawn();
  const { range } = readOffscreenBlocks(view.state);
  const next = rangeToDraw(view, range);
  if (next === null || sameRange(next, range)) return false;
  view.dispatch(drawRangeTransaction(view, next));
  return true;
}

/** The window offset of the steady offset `steady` in the page as it is drawn now. */
export function windowOffsetOf(view, heights, steady) {
  const layout = blockLayout(view, heights);
  return layout ? fromSteadyOffset(layout, steady) : steady;
}

/**
 * The plugin view that keeps the drawn range of `view` in step with the window, and its scroll
 * `target` where it was sent.
 */
export function windowFollower(view, heights, target) {
  let frame = 0;
  /** @type {ReturnType<typeof setTimeout> | 0} */
  let restTimer = 0;
  let lastTop = window.scrollY;
  // What the window showed when last followed: a resize keeps it in place, as WebKit, without
  // scroll anchoring, does not.
  let shown = null;
  const follow = (rangeToDraw) => {
    if (view.isDestroyed) return false;
    const redrawn = followWindow(view, heights, rangeToDraw);
    if (readOffscreenBlocks(view.state).active) {
      shown = firstShown(view);
    }
    return redrawn;
  };
  const atRest = () => {
    restTimer = 0;
    target.settle(follow(rangeAtRest));
  };
  const schedule = () => {
    if (frame !== 0 || restTimer !== 0) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      if (restTimer === 0) follow(rangeAtRest);
    });
  };
  // A scroll is answered at once, before the page is painted at its new place, except while
  // the window moves by more than its height at a time (an animated jump), when the blocks
  // passed over are not worth drawing.
  const onScroll = () => {
    const moved = Math.abs(window.scrollY - lastTop);
    lastTop = window.scrollY;
    if (moved <= window.innerHeight) follow(rangeWhileScrolling);
    clearTimeout(restTimer);
    restTimer = setTimeout(atRest, REST_DELAY_MS);
  };
  const onResize = () => {
    keepShown(shown);
    heights.forgetMeasures();
    follow(rangeAtRest);
  };
  // Once the user scrolls or types, the window is no longer held at its target.
  const letGo = () => target.forget();
  window.addEventListener("scroll", onScroll, { passive: true });
  window.addEventListener("resize", onResize, { passive: true });
  for (const type of USER_MOVES) {
    window.addEventListener(type, letGo, { capture: true, passive: true });
  }
  heights.runs.redraw();
  schedule();
  return {
    update() {
      heights.runs.redraw();
      schedule();
    },
    destroy() {
      window.removeEventListener("scroll", onScroll);
      window.removeEventListener("resize", onResize);
      for (const type of USER_MOVES) {
        window.removeEventListener(type, letGo, { capture: true });
      }
      cancelAnimationFrame(frame);
      clearTimeout(restTimer);
    },
  };
}
