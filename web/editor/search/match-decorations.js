// One inline decoration per match. Each decoration carries a key of its own in its spec, by
// which the decoration of one match is found again when it must be removed or repainted.
import { Decoration, DecorationSet } from "@tiptap/pm/view";

export const MATCH_CLASS = "search-match";
export const ACTIVE_MATCH_CLASS = "search-match-active";

let lastKey = 0;

/** A key for a decoration not painted before. */
export function newDecorationKey() {
  lastKey += 1;
  return lastKey;
}

function matchDecoration(from, to, key, active) {
  return Decoration.inline(
    from,
    to,
    { class: active ? ACTIVE_MATCH_CLASS : MATCH_CLASS },
    { key },
  );
}

/**
 * The decoration tree of `node`, whose content starts at document position `base`, for
 * `spans` ({ from, to, key, active } in document positions, ordered by `from`), as
 * `DecorationSet.create` builds it: a span that lies strictly inside a child goes down to that
 * child, any other stays with the node. `DecorationSet.create` looks through all spans for
 * every child node, which for a long document with many matches takes seconds; ordered spans
 * need one pass.
 */
function buildTree(node, base, spans) {
  const local = [];
  const children = [];
  let next = 0;
  const keepHere = ({ from, to, key, active }) =>
    local.push(matchDecoration(from - base, to - base, key, active));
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
      const subtree = buildTree(child, childStart + 1, inside);
      if (subtree !== DecorationSet.empty) {
        children.push(childOffset, childOffset + child.nodeSize, subtree);
      }
    }
  });
  spans.slice(next).forEach(keepHere);
  if (local.length === 0 && children.length === 0) return DecorationSet.empty;
  return new DecorationSet(local, children);
}

/** The decorations of all `matches`, match `index` the active one. */
export function buildDecorations(doc, matches, keys, index) {
  return buildTree(
    doc,
    0,
    matches.map(({ from, to }, i) => ({ from, to, key: keys[i], active: i === index })),
  );
}

/**
 * Removes the decorations of `removals` ({ key, from, to }: a decoration's key and the range
 * it covers now) and adds those of `additions` ({ match, key, active }).
 * @param {DecorationSet} decorations
 */
export function patchDecorations(decorations, doc, removals, additions) {
  const pieces = removals.flatMap(({ key, from, to }) =>
    decorations.find(from, to, (spec) => spec.key === key),
  );
  return decorations
    .remove(pieces)
    .add(
      doc,
      additions.map(({ match, key, active }) =>
        matchDecoration(match.from, match.to, key, active),
      ),
    );
}
