// Which top-level blocks of a document are drawn, found from the positions that decide it and
// not by a walk over every block: in a document of thousands of blocks that walk, and the
// decoration set built over it, took most of a typed character's time.
import { Decoration, DecorationSet } from "@tiptap/pm/view";

/** @typedef {{ from: number, to: number }} Range */
/** @typedef {{ start: number, end: number }} Block */

/** The top-level blocks of `doc` that reach from `from` to `to`, both ends included. */
function blocksTouching(doc, from, to) {
  const blocks = [];
  let { index, offset: start } = doc.content.findIndex(from);
  if (start === from && index > 0) {
    index--;
    start -= doc.child(index).nodeSize;
  }
  for (; index < doc.childCount && start <= to; index++) {
    const end = start + doc.child(index).nodeSize;
    blocks.push({ start, end });
    start = end;
  }
  return blocks;
}

/**
 * The top-level blocks of `doc` that are drawn, in order: those that overlap `range`, and those
 * that hold one of `points` (a point between two blocks is held by both).
 * @param {import("@tiptap/pm/model").Node} doc
 * @param {Range} range
 * @param {number[]} points
 * @returns {Block[]}
 */
export function drawnBlocks(doc, range, points) {
  if (doc.childCount === 0) return [];
  const ends = new Map();
  const clamp = (pos) => Math.min(Math.max(pos, 0), doc.content.size);
  const touching = (from, to) => blocksTouching(doc, clamp(from), clamp(to));
  for (const { start, end } of touching(range.from, range.to)) {
    if (start < range.to && end > range.from) ends.set(start, end);
  }
  for (const point of points) {
    for (const { start, end } of touching(point, point)) {
      ends.set(start, end);
    }
  }
  return [...ends.keys()]
    .sort((a, b) => a - b)
    .map((start) => ({ start, end: ends.get(start) }));
}

/**
 * The set of node decorations, one per block of `blocks` (in order, apart), each with `spec`.
 * Decorations of whole top-level blocks all belong to the document itself, so the set is built
 * directly: `DecorationSet.create` would look through every decoration for every block.
 * @param {Block[]} blocks
 * @param {object} spec
 */
export function blockDecorations(blocks, spec) {
  if (blocks.length === 0) return DecorationSet.empty;
  const decorations = blocks.map(({ start, end }) =>
    Decoration.node(start, end, {}, spec),
  );
  // @ts-expect-error DecorationSet's constructor is left out of prosemirror-view's types
  return new DecorationSet(decorations, []);
}
