// One inline decoration per match. A decoration is stored whole in the set, however many nodes
// it spans, and no two matches start at the same position, so a match's range finds its
// decoration again.
import { Decoration, DecorationSet } from "@tiptap/pm/view";

const MATCH_CLASS = "search-match";
const ACTIVE_MATCH_CLASS = "search-match-active";

const MATCH_ATTRIBUTES = { class: MATCH_CLASS };
const ACTIVE_MATCH_ATTRIBUTES = { class: ACTIVE_MATCH_CLASS };

function matchDecoration(from, to, active) {
  return Decoration.inline(
    from,
    to,
    active ? ACTIVE_MATCH_ATTRIBUTES : MATCH_ATTRIBUTES,
  );
}

/**
 * The decoration tree of `node`, whose content starts at document position `base`, for
 * `spans` (matches in document order, `active` the active one), as
 * `DecorationSet.create` builds it: a span that lies strictly inside a child goes down to that
 * child, any other stays with the node. `DecorationSet.create` looks through all spans for
 * every child node, which for a long document with many matches takes seconds; ordered spans
 * need one pass.
 */
function buildTree(node, base, spans, active) {
  const local = [];
  const children = [];
  let next = 0;
  const keepHere = (span) =>
    local.push(
      matchDecoration(span.from - base, span.to - base, span === active),
    );
  node.forEach((child, childOffset) => {
    const childStart = base + childOffset;
    const childEnd = childStart + child.nodeSize;
    const inside = [];
    for (; next < spans.length && spans[next].from < childEnd; next += 1) {
      const span = spans[next];
      if (!child.isLeaf && span.from > childStart && span.to < childEnd) {
        inside.push(span);
      } else {
        keepHere(span);
      }
    }
    if (inside.length > 0) {
      const subtree = buildTree(child, childStart + 1, inside, active);
      if (subtree !== DecorationSet.empty) {
        children.push(childOffset, childOffset + child.nodeSize, subtree);
      }
    }
  });
  spans.slice(next).forEach(keepHere);
  if (local.length === 0 && children.length === 0) return DecorationSet.empty;
  // @ts-expect-error DecorationSet's constructor is left out of prosemirror-view's types
  return new DecorationSet(local, children);
}

/**
 * The decorations of all `matches`, match `index` the active one.
 * @param {import("./match-finder.js").Match[]} matches
 */
export function buildDecorations(doc, matches, index) {
  return buildTree(doc, 0, matches, matches[index]);
}

/**
 * Removes the decorations of the matches in `removals` ({ from, to }, as the decorations
 * cover them now) and adds those of `additions` ({ match, active }).
 * @param {DecorationSet} decorations
 */
export function patchDecorations(decorations, doc, removals, additions) {
  const removed = removals.flatMap(({ from, to }) =>
    decorations
      .find(from, to)
      .filter((decoration) => decoration.from === from && decoration.to === to),
  );
  return decorations.remove(removed).add(
    doc,
    additions.map(({ match, active }) =>
      matchDecoration(match.from, match.to, active),
    ),
  );
}
