// Finds every occurrence of a query in the document's text, ignoring letter case. The text of
// all text nodes runs together in document order: nothing separates blocks, and inline nodes
// other than text (hard breaks, images) contribute no characters.

/** @typedef {{ from: number, to: number }} Match */

/**
 * A run of collected text: the folded text of one text node (or the part of it inside the
 * collected range) and the document position of its first character.
 * @typedef {{ offset: number, pos: number, length: number }} Segment
 */

const FINAL_SIGMA = "ς";
const SIGMA = "σ";

/** True when a query has nothing to search for. */
export function isBlankQuery(query) {
  return query.trim() === "";
}

function foldCharacterByCharacter(text) {
  let folded = "";
  for (const character of text) {
    const lower = character.toLowerCase();
    folded += lower.length === character.length ? lower : character;
  }
  return folded;
}

/**
 * Lower-cases `text` keeping every character's length, so that offsets into the folded text
 * are offsets into the original. A character whose lower-case form is longer (only "İ") is
 * kept as it is, and the final sigma folds like the other sigmas, so the result depends on
 * each character alone and never on its neighbours.
 */
export function foldCase(text) {
  const lower = text.toLowerCase();
  const folded =
    lower.length === text.length ? lower : foldCharacterByCharacter(text);
  return folded.includes(FINAL_SIGMA)
    ? folded.replaceAll(FINAL_SIGMA, SIGMA)
    : folded;
}

/**
 * The folded text of the characters whose positions lie in [from, to), with the segments that
 * lead back from offsets in that text to document positions.
 * @param {import("@tiptap/pm/model").Node} doc
 * @returns {{ text: string, segments: Segment[] }}
 */
export function collectText(doc, from = 0, to = doc.content.size) {
  const parts = [];
  const segments = [];
  let offset = 0;
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isText) return true;
    const start = Math.max(from, pos);
    const end = Math.min(to, pos + node.text.length);
    if (end <= start) return false;
    // The whole node is folded before it is cut so that a cut through a surrogate pair still
    // yields the same code units as the text around it.
    parts.push(foldCase(node.text).slice(start - pos, end - pos));
    segments.push({ offset, pos: start, length: end - start });
    offset += end - start;
    return false;
  });
  return { text: parts.join(""), segments };
}

/**
 * Leads back from increasing offsets to document positions, walking the segments once.
 * @param {Segment[]} segments
 */
function positionReader(segments) {
  let index = 0;
  return (offset) => {
    while (offset >= segments[index].offset + segments[index].length)
      index += 1;
    const segment = segments[index];
    return segment.pos + (offset - segment.offset);
  };
}

/**
 * Every occurrence of the already folded `query` in collected text, overlapping ones included.
 * @param {{ text: string, segments: Segment[] }} collected
 * @param {string} foldedQuery
 * @returns {Match[]}
 */
export function findInText({ text, segments }, foldedQuery) {
  const length = foldedQuery.length;
  const matches = [];
  if (length === 0) return matches;
  const startPosition = positionReader(segments);
  const lastPosition = positionReader(segments);
  for (
    let found = text.indexOf(foldedQuery);
    found !== -1;
    found = text.indexOf(foldedQuery, found + 1)
  ) {
    matches.push({
      from: startPosition(found),
      to: lastPosition(found + length - 1) + 1,
    });
  }
  return matches;
}

// The folded text of whole documents, kept while a document lives: a query typed letter by
// letter searches the same document again and again.
const documentTexts = new WeakMap();

function documentText(doc) {
  let collected = documentTexts.get(doc);
  if (!collected) {
    collected = collectText(doc);
    documentTexts.set(doc, collected);
  }
  return collected;
}

/**
 * All matches of `query` in `doc`, in document order.
 * @param {import("@tiptap/pm/model").Node} doc
 * @param {string} query
 * @returns {Match[]}
 */
export function findMatches(doc, query) {
  if (isBlankQuery(query)) return [];
  return findInText(documentText(doc), foldCase(query));
}
