// The node views of a large document's top-level blocks. A block is drawn (as its own view, or the
// schema's rendering) while the plugin's state marks it with the `DRAWN` node decoration, and is an
// empty placeholder of its height otherwise; each view compares that mark with what it shows and
// asks to be drawn again (its `update` returns false) when they differ.
import { DOMSerializer } from "@tiptap/pm/model";
import { firstIndexWhere } from "../first-index-where.js";
import { PLACEHOLDER_CLASS } from "./placeholder-runs.js";

/** The spec of the node decoration that marks a top-level block as drawn. */
export const DRAWN = { offscreenBlock: "drawn" };

function isMarkedDrawn(outerDeco) {
  return outerDeco.some((decoration) => decoration.spec === DRAWN);
}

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
      // @ts-expect-error the attributes argument is left out of prosemirror-model's types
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
 * drawn as its own view or as a placeholder; every other node keeps its own view. `stateOf`
 * gives a view's drawing state: whether it is `active`, and `draws(pos)` for a first view drawn
 * before the plugin's state exists.
 */
export function offscreenNodeViews(schema, ownViews, heights, stateOf) {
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
