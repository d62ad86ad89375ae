// The part of the document that is on and near the screen, as a range of document positions,
// kept in an editor plugin's state. It is measured again, at most once per frame, when the
// window scrolls or changes size or the document changes, but only while `isWatched` holds for
// the editor state; between measurements it moves with the edits.
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { firstIndexWhere } from "../first-index-where.js";
import { layoutRect } from "../layout-rect.js";

/** @typedef {{ from: number, to: number }} Range */

export const visibleRangeKey = new PluginKey("inSpaceSearchVisibleRange");

/** How far above and below the window the range reaches, in window heights. */
const MARGIN_IN_WINDOWS = 1.5;

function rectOf(view, pos) {
  const dom = view.nodeDOM(pos);
  return dom?.nodeType === Node.ELEMENT_NODE ? layoutRect(dom) : null;
}

/**
 * The position where the blocks inside `parent` (its content starting at `base`) reach the
 * window coordinate `y`: on the "start" side the start of the first block whose bottom is at
 * or below `y`, on the "end" side the end of the last block whose top is at or above `y`.
 * Blocks stack from top to bottom in document order, so a binary search finds them; container
 * blocks are looked into.
 */
function edgeAt(view, parent, base, y, side) {
  const children = [];
  parent.forEach((node, offset) => children.push({ node, pos: base + offset }));
  const index =
    side === "start"
      ? firstIndexWhere(children, ({ pos }) => {
          const rect = rectOf(view, pos);
          return rect === null || rect.bottom >= y;
        })
      : firstIndexWhere(children, ({ pos }) => {
          const rect = rectOf(view, pos);
          return rect !== null && rect.top > y;
        }) - 1;
  if (index < 0) return base;
  if (index >= children.length) return base + parent.content.size;
  const { node, pos } = children[index];
  if (!node.isTextblock && !node.isAtom && node.childCount > 0) {
    return edgeAt(view, node, pos + 1, y, side);
  }
  return side === "start" ? pos : pos + node.nodeSize;
}

/**
 * The range of the blocks of `view` that are on the screen or within one and a half window
 * heights above or below it.
 * @param {import("@tiptap/pm/view").EditorView} view
 * @returns {Range}
 */
export function measureVisibleRange(view) {
  const margin = window.innerHeight * MARGIN_IN_WINDOWS;
  const { doc } = view.state;
  const from = edgeAt(view, doc, 0, -margin, "start");
  const to = edgeAt(view, doc, 0, window.innerHeight + margin, "end");
  return { from, to: Math.max(from, to) };
}

const sameRange = (a, b) => a?.from === b?.from && a?.to === b?.to;

function followScreen(view, isWatched) {
  let frame = 0;
  const remeasure = () => {
    frame = 0;
    if (view.isDestroyed || !isWatched(view.state)) return;
    const range = measureVisibleRange(view);
    if (!sameRange(range, visibleRangeKey.getState(view.state))) {
      view.dispatch(view.state.tr.setMeta(visibleRangeKey, range));
    }
  };
  const schedule = () => {
    if (frame === 0 && isWatched(view.state)) {
      frame = requestAnimationFrame(remeasure);
    }
  };
  const options = { capture: true, passive: true };
  window.addEventListener("scroll", schedule, options);
  window.addEventListener("resize", schedule, options);
  return {
    update(_view, previous) {
      if (view.state.doc !== previous.doc) schedule();
    },
    destroy() {
      window.removeEventListener("scroll", schedule, options);
      window.removeEventListener("resize", schedule, options);
      cancelAnimationFrame(frame);
    },
  };
}

/**
 * The plugin that keeps the range. A transaction can set it with the meta
 * `visibleRangeKey` → range.
 * @param {(state: import("@tiptap/pm/state").EditorState) => boolean} isWatched
 */
export function createVisibleRangePlugin(isWatched) {
  return new Plugin({
    key: visibleRangeKey,
    state: {
      init: () => null,
      apply(tr, range) {
        const measured = tr.getMeta(visibleRangeKey);
        if (measured) return measured;
        if (range === null || !tr.docChanged) return range;
        return {
          from: tr.mapping.map(range.from, -1),
          to: tr.mapping.map(range.to, 1),
        };
      },
    },
    view: (view) => followScreen(view, isWatched),
  });
}
