// The decorations the view is given. Painting a match costs the view a redraw of the block that
// holds it, so with many matches only those in and near the part of the document on screen are
// handed over, together with the active match, wherever it is.
import { DecorationSet } from "@tiptap/pm/view";

/** Up to this many matches the view gets all of their decorations. */
export const ALL_DECORATIONS_LIMIT = 1000;

/** Whether with this many matches the view only gets those near the screen. */
export const paintsNearScreenOnly = (matchCount) =>
  matchCount > ALL_DECORATIONS_LIMIT;

/**
 * The part of `set` (positions relative to the start of its node's content) that covers any
 * of [from, to), plus the decoration starting at `activeFrom`. The decoration sets of blocks
 * that lie wholly inside the range are taken over as they are, so an edit leaves the sets of
 * all other blocks unchanged and the view recognises them at once.
 * @param {DecorationSet} set
 */
function subset(set, from, to, activeFrom) {
  const local = set.local.filter(
    (decoration) =>
      (decoration.to > from && decoration.from < to) ||
      decoration.from === activeFrom,
  );
  const children = [];
  for (let i = 0; i < set.children.length; i += 3) {
    const start = set.children[i];
    const end = set.children[i + 1];
    const child = set.children[i + 2];
    if (start >= from && end <= to) {
      children.push(start, end, child);
    } else if (
      (end > from && start < to) ||
      (activeFrom > start && activeFrom < end)
    ) {
      const inner = start + 1;
      const part = subset(child, from - inner, to - inner, activeFrom - inner);
      if (part !== DecorationSet.empty) children.push(start, end, part);
    }
  }
  if (local.length === 0 && children.length === 0) return DecorationSet.empty;
  // @ts-expect-error DecorationSet's constructor is left out of prosemirror-view's types
  return new DecorationSet(local, children);
}

/**
 * The decorations to paint for `search` when [range.from, range.to) is the part of the
 * document on and near the screen: those of the matches that cover any of it and that of the
 * active match; all of them when there are few or the range is unknown.
 * @param {import("./in-space-search.js").SearchState} search
 * @param {{ from: number, to: number } | null} range
 * @returns {DecorationSet}
 */
export function decorationsToPaint(search, range) {
  if (!paintsNearScreenOnly(search.matches.length) || range === null) {
    return search.decorations;
  }
  const active = search.matches.at(search.index);
  return subset(search.decorations, range.from, range.to, active.from);
}
