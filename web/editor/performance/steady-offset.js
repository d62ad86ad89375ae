// In a document drawn in part, what lies at a given window offset depends on which blocks above
// it were drawn and measured before: a placeholder keeps its block's measured height once the
// block has been drawn, and its estimated height until then. So a scroll offset remembered on
// one visit shows other text on the next. A steady offset counts every block above the window's
// top at its estimated height, and the block reaching over the top in proportion: the same text
// at the window's top gives the same steady offset however the window got there.
import { firstIndexWhere } from "../first-index-where.js";
import { layoutRect } from "../layout-rect.js";

/**
 * @typedef {object} BlockLayout The top-level blocks as the conversions see them.
 * @property {number} start The page offset where the first block starts.
 * @property {Float64Array} estimatedStarts Where each block would start, relative to `start`,
 *   if every block had its estimated height; one more entry for the end of the last block.
 * @property {(offset: number) => number} indexAt The index of the block reaching over the page
 *   offset `offset` (the last block's index past the end).
 * @property {(index: number) => { top: number, height: number }} placeOf Where the block at
 *   `index` is laid out on the page, down to where the next one starts.
 */

/**
 * The steady offset of the page offset `offset`.
 * @param {BlockLayout} layout
 * @param {number} offset
 */
export function toSteadyOffset(layout, offset) {
  const { start, estimatedStarts } = layout;
  const count = estimatedStarts.length - 1;
  if (count === 0 || offset <= start) return offset;
  const index = layout.indexAt(offset);
  const { top, height } = layout.placeOf(index);
  const inside = offset - top;
  if (inside >= height) {
    return start + estimatedStarts[index + 1] + (inside - height);
  }
  const estimated = estimatedStarts[index + 1] - estimatedStarts[index];
  return start + estimatedStarts[index] + (inside / height) * estimated;
}

/**
 * The page offset whose steady offset is `steady`, in the layout as it is now.
 * @param {BlockLayout} layout
 * @param {number} steady
 */
export function fromSteadyOffset(layout, steady) {
  const { start, estimatedStarts } = layout;
  const count = estimatedStarts.length - 1;
  if (count === 0 || steady <= start) return steady;
  const relative = steady - start;
  const index =
    firstIndexWhere(estimatedStarts, (blockStart) => blockStart > relative) - 1;
  if (index >= count) {
    const last = layout.placeOf(count - 1);
    return last.top + last.height + (relative - estimatedStarts[count]);
  }
  const { top, height } = layout.placeOf(index);
  const estimated = estimatedStarts[index + 1] - estimatedStarts[index];
  return top + ((relative - estimatedStarts[index]) / estimated) * height;
}

/**
 * The layout of the top-level blocks of `view`, each one element of the editor's element, with
 * the estimates of `heights`; null while the elements do not match the blocks one to one.
 * @param {import("@tiptap/pm/view").EditorView} view
 * @param {{ estimatedStarts: (doc: import("@tiptap/pm/model").Node, view: import("@tiptap/pm/view").EditorView) => Float64Array }} heights
 * @returns {BlockLayout | null}
 */
export function blockLayout(view, heights) {
  const { doc } = view.state;
  const elements = view.dom.children;
  if (elements.length !== doc.childCount || elements.length === 0) return null;
  const pageTop = (element) => layoutRect(element).top + window.scrollY;
  return {
    start: pageTop(elements[0]),
    estimatedStarts: heights.estimatedStarts(doc, view),
    indexAt: (offset) =>
      Math.max(
        0,
        firstIndexWhere(elements, (element) => pageTop(element) > offset) - 1,
      ),
    placeOf(index) {
      const element = elements[index];
      const top = pageTop(element);
      const next = elements[index + 1];
      return {
        top,
        height: next ? pageTop(next) - top : layoutRect(element).height,
      };
    },
  };
}
