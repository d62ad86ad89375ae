// Large documents: only the top-level blocks on and near the window are drawn; every other one
// is an empty placeholder of the block's height, so opening a space and laying out the page
// after a key cost what the window shows and not what the document holds.
//
// The plugin's state is the range of positions whose top-level blocks are drawn. Each state
// marks the blocks it draws with a node decoration; a block's view compares that mark with what
// it draws and asks to be drawn again (its `update` returns false) when they differ. The blocks
// holding the selection's ends, the active search match and the document's first and last
// blocks are always drawn, so that the caret, the browser's own caret keys and every scroll to
// the selection or a match find real text. The range follows the window: while it scrolls, from
// its top down; once it is at rest and after every update, around it. A block's height is
// remembered from the moment it was drawn, keyed by its node, which an edit elsewhere leaves as
// the same object.
import { Extension } from "@tiptap/core";
import { DOMSerializer } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { DecorationSet } from "@tiptap/pm/view";
import { firstIndexWhere } from "../first-index-where.js";
import { readSearch } from "../search/in-space-search.js";
import { blockDecorations, drawnBlocks } from "./drawn-blocks.js";
import {
  layoutRect,
  PLACEHOLDER_CLASS,
  PlaceholderRuns,
} from "./placeholder-runs.js";
import {
  blockLayout,
  fromSteadyOffset,
  toSteadyOffset,
} from "./steady-offset.js";

export { PLACEHOLDER_CLASS };

/** Documents with fewer top-level blocks than this are drawn whole. */
export const MIN_BLOCKS = 150;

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

const offscreenBlocksKey = new PluginKey("offscreenBlocks");

const DRAWN = { offscreenBlock: "drawn" };

/** @typedef {{ from: number, to: number }} Range */

/** The positions where the top-level blocks of `doc` start, and where the last one ends. */
const startsOfDocs = new WeakMap();
function blockStarts(doc) {
  let starts = startsOfDocs.get(doc);
  if (!starts) {
    starts = new Float64Array(doc.childCount + 1);
    doc.forEach((_node, offset, index) => (starts[index] = offset));
    starts[doc.childCount] = doc.content.size;
    startsOfDocs.set(doc, starts);
  }
  return starts;
}

/** The index of the top-level block that starts at `pos`, or -1. */
function blockIndexAt(doc, pos) {
  const starts = blockStarts(doc);
  const index = firstIndexWhere(starts, (start) => start >= pos);
  return index < doc.childCount && starts[index] === pos ? index : -1;
}

/**
 * The positions a state needs drawn whatever the window shows: the selection's ends, the
 * active search match and the document's two ends.
 * @param {import("@tiptap/pm/state").EditorState} state
 */
function pinnedPositions(state) {
  const { anchor, head } = state.selection;
  const points = [0, state.doc.content.size, anchor, head];
  const search = readSearch(state);
  const match =
    search && search.query !== "" && search.matches.at(search.index);
  if (match) points.push(match.from, match.to);
  return points;
}

function decorationsOf(state, range) {
  return blockDecorations(
    drawnBlocks(state.doc, range, pinnedPositions(state)),
    DRAWN,
  );
}

function isMarkedDrawn(outerDeco) {
  return outerDeco.some((decoration) => decoration.spec === DRAWN);
}

/** Block heights estimated from their text, until a block has been drawn and measured. */
function estimateHeight(node, metrics) {
  const { lineHeight, charsPerLine, blockGap } = metrics;
  if (node.isTextblock) {
    const lines = Math.max(
      1,
      Math.ceil(node.textContent.length / charsPerLine),
    );
    return lines * lineHeight + blockGap;
  }
  if (node.isLeaf) return lineHeight + blockGap;
  const heights = [];
  node.forEach((child) => heights.push(estimateHeight(child, metrics)));
  const isRow = node.type.spec.tableRole === "row";
  const inner = isRow
    ? Math.max(0, ...heights)
    : heights.reduce((sum, height) => sum + height, 0);
  return inner + (isRow ? 0 : blockGap);
}

// A line of ordinary text, laid out once beside the editor to learn its line height and the
// width of its characters.
const PROBE_TEXT =
  "The quick brown fox jumps over the lazy dog, 1234567890. ".repeat(2);

function measureProbeLine(view) {
  const probe = document.createElement("div");
  probe.style.cssText =
    "position:absolute;visibility:hidden;white-space:nowrap;margin:0;padding:0";
  probe.textContent = PROBE_TEXT;
  view.dom.parentElement.append(probe);
  const { width, height } = probe.getBoundingClientRect();
  probe.remove();
  return { charWidth: width / PROBE_TEXT.length, lineHeight: height };
}

function readMetrics(view) {
  const connected = view?.dom.isConnected && view.dom.parentElement;
  const fontSize = connected
    ? parseFloat(getComputedStyle(view.dom).fontSize)
    : 16;
  const line = connected ? measureProbeLine(view) : {};
  const charWidth = line.charWidth || fontSize / 2;
  const width = (connected && view.dom.clientWidth) || window.innerWidth;
  return {
    lineHeight: line.lineHeight || fontSize * 1.2,
    charsPerLine: Math.max(20, Math.floor(width / charWidth)),
    blockGap: fontSize,
  };
}

/**
 * What one editor knows about its blocks: the heights measured while they were drawn, the
 * views of the drawn blocks and the text metrics estimates start from.
 */
class BlockHeights {
  measured = new WeakMap();
  drawnViews = new Set();
  runs = new PlaceholderRuns();
  metrics = null;
  estimates = new WeakMap();
  estimatedStartsOfDocs = new WeakMap();

  heightOf(node, view) {
    return this.measured.get(node) ?? this.estimateOf(node, view);
  }

  estimateOf(node, view) {
    let height = this.estimates.get(node);
    if (height === undefined) {
      this.metrics ??= readMetrics(view);
      height = estimateHeight(node, this.metrics);
      this.estimates.set(node, height);
    }
    return height;
  }

  /**
   * Where each top-level block of `doc` would start, from the first one's start, if every block
   * had its estimated height; one more entry for the end of the last block.
   */
  estimatedStarts(doc, view) {
    let starts = this.estimatedStartsOfDocs.get(doc);
    if (!starts) {
      starts = new Float64Array(doc.childCount + 1);
      doc.forEach((node, _offset, index) => {
        starts[index + 1] = starts[index] + this.estimateOf(node, view);
      });
      this.estimatedStartsOfDocs.set(doc, starts);
    }
    return starts;
  }

  /** Measures every drawn block not measured since it last changed. */
  measureDrawn() {
    for (const drawn of this.drawnViews) {
      if (this.measured.has(drawn.node) || !drawn.dom.isConnected) continue;
      const rect = drawn.dom.getBoundingClientRect();
      const next = drawn.dom.nextElementSibling;
      const height = next ? layoutRect(next).top - rect.top : rect.height;
      if (height > 0) this.measured.set(drawn.node, height);
    }
  }

  forgetMeasures() {
    this.measured = new WeakMap();
    this.metrics = null;
    this.estimates = new WeakMap();
    this.estimatedStartsOfDocs = new WeakMap();
  }
}

/** The range first drawn: the blocks from the top down to the far margin below the window. */
function initialRange(doc, heights, view) {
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

function placeholderView(node, view, heights, getPos) {
  const dom = document.createElement("div");
  dom.className = PLACEHOLDER_CLASS;
  dom.contentEditable = "false";
  heights.runs.setHeight(dom, heights.heightOf(node, view));
  return {
    dom,
    getPos,
    update(next, outerDeco) {
      if (isMarkedDrawn(outerDeco)) return false;
      if (next !== node) {
        node = next;
        heights.runs.setHeight(dom, heights.heightOf(node, view));
      }
      return true;
    },
    ignoreMutation: () => true,
    destroy: () => heights.runs.removing(dom),
  };
}

const FORWARDED_METHODS = [
  "selectNode",
  "deselectNode",
  "setSelection",
  "stopEvent",
  "ignoreMutation",
];

/**
 * The view of a drawn top-level block: the block's own view (`inner`, or the schema's
 * rendering when it has none) that asks to be redrawn once the block is no longer marked drawn.
 */
function drawnBlockView(node, inner, heights, getPos) {
  const { dom, contentDOM } =
    inner ??
    DOMSerializer.renderSpec(
      document,
      node.type.spec.toDOM(node),
      null,
      node.attrs,
    );
  const drawn = {
    node,
    dom,
    contentDOM,
    getPos,
    update(next, outerDeco, innerDeco) {
      if (!isMarkedDrawn(outerDeco)) return false;
      const accepted = inner?.update
        ? inner.update(next, outerDeco, innerDeco)
        : (contentDOM || next.isLeaf) && next.sameMarkup(drawn.node);
      if (accepted) drawn.node = next;
      return Boolean(accepted);
    },
    destroy() {
      heights.drawnViews.delete(drawn);
      heights.runs.removing(dom);
      inner?.destroy?.();
    },
  };
  for (const name of FORWARDED_METHODS) {
    if (inner?.[name]) drawn[name] = (...args) => inner[name](...args);
  }
  heights.drawnViews.add(drawn);
  heights.runs.added(dom);
  return drawn;
}

/**
 * The node view functions of an editor, extended to every block type: a top-level block is
 * drawn as its own view or as a placeholder; every other node keeps its own view.
 */
function offscreenNodeViews(schema, ownViews, heights, stateOf) {
  const views = { ...ownViews };
  for (const type of Object.values(schema.nodes)) {
    if (!type.isBlock || type === schema.topNodeType) continue;
    const own = ownViews[type.name];
    views[type.name] = (node, view, getPos, outerDeco, innerDeco) => {
      const innerView = () =>
        own?.(node, view, getPos, outerDeco, innerDeco) ?? null;
      const blocks = stateOf(view);
      if (!blocks.active) return innerView();
      if (isMarkedDrawn(outerDeco)) {
        return drawnBlockView(node, innerView(), heights, getPos);
      }
      const pos = getPos();
      const { doc } = view.state;
      const index = blockIndexAt(doc, pos);
      if (index === -1 || doc.child(index) !== node) return innerView();
      if (blocks.draws?.(pos)) {
        return drawnBlockView(node, innerView(), heights, getPos);
      }
      return placeholderView(node, view, heights, getPos);
    };
  }
  return views;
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
  if (!offscreenBlocksKey.getState(view.state)?.active) return false;
  // A change the browser made to the page or its selection and ProseMirror has not read yet
  // (a caret moved by Ctrl+Home, which also scrolls) is taken in first; the update below would
  // put the old selection back.
  view.domObserver.flush();
  heights.measureDrawn();
  const { range } = offscreenBlocksKey.getState(view.state);
  const next = rangeToDraw(view, range);
  if (next === null || sameRange(next, range)) return false;
  view.dispatch(view.state.tr.setMeta(offscreenBlocksKey, { range: next }));
  return true;
}

/** Blocks drawn around a scroll offset may move it this many times before it is left as it is. */
const MAX_OFFSET_CORRECTIONS = 3;

/**
 * The steady offset the window was sent to, kept until the blocks around it are drawn: they
 * replace estimated heights by measured ones, and the page keeps what is on the screen in place,
 * so the window no longer shows what lies at that offset.
 */
class ScrollTarget {
  steady = null;
  corrections = 0;

  set(steady) {
    this.steady = steady;
    this.corrections = MAX_OFFSET_CORRECTIONS;
  }

  /**
   * Goes back to the offset after a redraw at rest, as `windowOffsetOf` finds it in the layout
   * drawn now; forgets it once the window stays put.
   */
  settle(redrawn, windowOffsetOf) {
    if (this.steady === null) return;
    if (!redrawn || this.corrections === 0) {
      this.steady = null;
      return;
    }
    this.corrections--;
    const before = window.scrollY;
    window.scrollTo({ top: windowOffsetOf(this.steady), behavior: "instant" });
    if (window.scrollY === before) this.steady = null;
  }
}

/** The window offset of the steady offset `steady` in the page as it is drawn now. */
function windowOffsetOf(view, heights, steady) {
  const layout = blockLayout(view, heights);
  return layout ? fromSteadyOffset(layout, steady) : steady;
}

function windowFollower(view, heights, target) {
  let frame = 0;
  let restTimer = 0;
  let lastTop = window.scrollY;
  // What the window showed when last followed: a resize keeps it in place, as WebKit, without
  // scroll anchoring, does not.
  let shown = null;
  const follow = (rangeToDraw) => {
    if (view.isDestroyed) return false;
    const redrawn = followWindow(view, heights, rangeToDraw);
    if (offscreenBlocksKey.getState(view.state).active) {
      shown = firstShown(view);
    }
    return redrawn;
  };
  const atRest = () => {
    restTimer = 0;
    target.settle(follow(rangeAtRest), (steady) =>
      windowOffsetOf(view, heights, steady),
    );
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
  window.addEventListener("scroll", onScroll, { passive: true });
  window.addEventListener("resize", onResize, { passive: true });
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
      cancelAnimationFrame(frame);
      clearTimeout(restTimer);
    },
  };
}

function createOffscreenBlocksPlugin(heights, target, initialRangeOf) {
  const decorated = new WeakMap();
  return new Plugin({
    key: offscreenBlocksKey,
    state: {
      init(_config, { doc }) {
        const active = doc.childCount >= MIN_BLOCKS;
        return {
          active,
          range: active ? initialRangeOf(doc) : { from: 0, to: 0 },
        };
      },
      apply(tr, blocks) {
        const meta = tr.getMeta(offscreenBlocksKey);
        if (meta) return { ...blocks, ...meta };
        if (!tr.docChanged) return blocks;
        return {
          active: blocks.active || tr.doc.childCount >= MIN_BLOCKS,
          range: {
            from: tr.mapping.map(blocks.range.from, -1),
            to: tr.mapping.map(blocks.range.to, 1),
          },
        };
      },
    },
    props: {
      decorations(state) {
        const blocks = offscreenBlocksKey.getState(state);
        if (!blocks.active) return DecorationSet.empty;
        let decorations = decorated.get(state);
        if (!decorations) {
          decorations = decorationsOf(state, blocks.range);
          decorated.set(state, decorations);
        }
        return decorations;
      },
    },
    view: (view) => windowFollower(view, heights, target),
  });
}

/**
 * How to scroll the window of `editor` by `distance` pixels when asked for `behavior`: at once
 * for a jump of more than a few window heights over placeholders, since an animation across them
 * would not land where it aimed (the blocks it passes change height as they are drawn), else as
 * asked.
 */
export function scrollBehaviorFor(editor, distance, behavior) {
  const blocks = offscreenBlocksKey.getState(editor.state);
  const far = Math.abs(distance) > FAR_WINDOWS * window.innerHeight;
  return blocks?.active && far ? "instant" : behavior;
}

/**
 * The window offset `top` of `editor` as a steady offset, the same for the same text at the
 * window's top on every visit: in a document drawn whole, `top` itself.
 */
export function steadyScrollOffset(editor, top) {
  if (!offscreenBlocksKey.getState(editor.state)?.active) return top;
  const layout = blockLayout(
    editor.view,
    editor.storage.offscreenBlocks.heights,
  );
  return layout ? toSteadyOffset(layout, top) : top;
}

/**
 * Scrolls the window of `editor` to the steady offset `steady`, as `behavior` asks or at once for
 * a far jump, and, in a document drawn in part, back to it once the blocks around it are drawn.
 */
export function scrollWindowTo(editor, steady, behavior) {
  if (!offscreenBlocksKey.getState(editor.state)?.active) {
    window.scrollTo({ top: steady, behavior });
    return;
  }
  const { heights, scrollTarget } = editor.storage.offscreenBlocks;
  const top = windowOffsetOf(editor.view, heights, steady);
  window.scrollTo({
    top,
    behavior: scrollBehaviorFor(editor, top - window.scrollY, behavior),
  });
  scrollTarget.set(steady);
}

/**
 * Draws only the top-level blocks near the window in documents of at least `MIN_BLOCKS`
 * blocks; the others are placeholders of class `offscreen-block` with the block's height.
 */
export const OffscreenBlocks = Extension.create({
  name: "offscreenBlocks",

  addStorage() {
    return {
      heights: new BlockHeights(),
      scrollTarget: new ScrollTarget(),
      initialRanges: new WeakMap(),
    };
  },

  onBeforeCreate() {
    const { editor, storage } = this;
    const { heights, initialRanges } = storage;
    storage.initialRangeOf = (doc, view) => {
      if (!initialRanges.has(doc)) {
        initialRanges.set(doc, initialRange(doc, heights, view));
      }
      return initialRanges.get(doc);
    };
    // Until the plugins are installed, the editor's first view draws what the plugin's first
    // state will draw.
    const firstStates = new WeakMap();
    const firstStateOf = (view) => {
      const { doc } = view.state;
      if (doc.childCount < MIN_BLOCKS) return { active: false };
      const range = storage.initialRangeOf(doc, view);
      const drawn = drawnBlocks(doc, range, pinnedPositions(view.state));
      const starts = new Set(drawn.map(({ start }) => start));
      return { active: true, draws: (pos) => starts.has(pos) };
    };
    const stateOf = (view) => {
      const blocks = offscreenBlocksKey.getState(view.state);
      if (blocks) return blocks;
      if (!firstStates.has(view.state)) {
        firstStates.set(view.state, firstStateOf(view));
      }
      return firstStates.get(view.state);
    };
    // The editor hands its node views to the view it creates; they are extended where the
    // editor reads them.
    const manager = editor.extensionManager;
    const ownViews = Object.getOwnPropertyDescriptor(
      Object.getPrototypeOf(manager),
      "nodeViews",
    ).get;
    Object.defineProperty(manager, "nodeViews", {
      configurable: true,
      get: () =>
        offscreenNodeViews(
          manager.schema,
          ownViews.call(manager),
          heights,
          stateOf,
        ),
    });
  },

  addProseMirrorPlugins() {
    const { heights, scrollTarget } = this.storage;
    return [
      createOffscreenBlocksPlugin(heights, scrollTarget, (doc) =>
        this.storage.initialRangeOf(doc),
      ),
    ];
  },
});
