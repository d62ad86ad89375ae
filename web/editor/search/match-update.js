// Brings the matches of a query up to date after a document change without searching the whole
// document again. Only windows around the changed ranges are searched: each reaches one
// character short of a query's length into the unchanged text on both sides, so every match
// that includes or straddles a changed range lies wholly inside a window. Every other match
// lies in unchanged text and is the old match moved by the change. The result equals a full
// search of the new document.
import { collectText, findInText, foldCase, isBlankQuery } from "./match-finder.js";

/** @typedef {import("./match-finder.js").Match} Match */
/** @typedef {{ from: number, to: number }} Range */

/**
 * The ranges of the new document written by the change, merged and in order. A pure deletion
 * leaves an empty range where the deleted content was.
 * @param {import("@tiptap/pm/transform").Mapping} mapping
 * @returns {Range[]}
 */
export function changedRanges(mapping) {
  /** @type {Range[]} */
  let ranges = [];
  for (const map of mapping.maps) {
    ranges = ranges.map(({ from, to }) => ({
      from: map.map(from, -1),
      to: map.map(to, 1),
    }));
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) =>
      ranges.push({ from: newStart, to: newEnd }),
    );
  }
  return mergeRanges(ranges);
}

/** @param {Range[]} ranges */
function mergeRanges(ranges) {
  const sorted = [...ranges].sort((a, b) => a.from - b.from);
  /** @type {Range[]} */
  const merged = [];
  for (const range of sorted) {
    const last = merged.at(-1);
    if (last && range.from <= last.to) last.to = Math.max(last.to, range.to);
    else merged.push({ ...range });
  }
  return merged;
}

/** Positions of the text characters in [from, to), as runs of consecutive positions. */
function textRuns(doc, from, to) {
  const runs = [];
  let offset = 0;
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isText) return true;
    const start = Math.max(from, pos);
    const end = Math.min(to, pos + node.text.length);
    if (end > start) {
      runs.push({ offset, pos: start, length: end - start });
      offset += end - start;
    }
    return false;
  });
  return { runs, total: offset };
}

function positionAt(runs, offset) {
  const run = runs.find((candidate) => offset < candidate.offset + candidate.length);
  return run.pos + (offset - run.offset);
}

/** The position of the `count`-th text character before `pos`, or 0 when there are fewer. */
function reachBackward(doc, pos, count) {
  if (count === 0) return pos;
  for (let span = 2 * count + 64; ; span *= 2) {
    const from = Math.max(0, pos - span);
    const { runs, total } = textRuns(doc, from, pos);
    if (total >= count) return positionAt(runs, total - count);
    if (from === 0) return 0;
  }
}

/** The end of the `count`-th text character from `pos` on, or the document's end. */
function reachForward(doc, pos, count) {
  const size = doc.content.size;
  if (count === 0) return pos;
  for (let span = 2 * count + 64; ; span *= 2) {
    const to = Math.min(size, pos + span);
    const { runs, total } = textRuns(doc, pos, to);
    if (total >= count) return positionAt(runs, count - 1) + 1;
    if (to === size) return size;
  }
}

/**
 * The parts of the new document to search again: the changed ranges widened by `reach` text
 * characters on both sides, merged.
 * @returns {Range[]}
 */
export function searchWindows(doc, ranges, reach) {
  return mergeRanges(
    ranges.map(({ from, to }) => ({
      from: reachBackward(doc, from, reach),
      to: reachForward(doc, to, reach),
    })),
  );
}

/**
 * Whether `match` lies wholly inside one of the ordered `windows`; `cursor.index` remembers the
 * last window looked at, since matches are asked in document order.
 */
function insideWindows(match, windows, cursor) {
  while (
    cursor.index < windows.length &&
    windows[cursor.index].to < match.to
  ) {
    cursor.index += 1;
  }
  const window = windows[cursor.index];
  return window !== undefined && window.from <= match.from && match.to <= window.to;
}

/** The first index in the ordered `matches` for which `isPast` holds, by bisection. */
function firstIndexWhere(matches, isPast) {
  let low = 0;
  let high = matches.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (isPast(matches[middle])) high = middle;
    else low = middle + 1;
  }
  return low;
}

/**
 * @typedef {{
 *   matches: Match[],
 *   start: number,
 *   removed: number,
 *   origins: number[],
 *   dropped: (Match & { index: number })[],
 * }} MatchUpdate
 * The new matches are the old ones before `start`, then the matches of `origins` (the old
 * index of each, or -1 for a match found again), then the old ones from `start + removed` on,
 * moved by the change in size. `dropped` lists the old matches that are gone, at their moved
 * positions, when they still cover any text.
 */

/**
 * The matches of `query` in the transaction's new document, given `matches`, those of the old
 * document.
 * @param {Match[]} matches
 * @param {import("@tiptap/pm/state").Transaction} tr
 * @param {string} query
 * @returns {MatchUpdate}
 */
export function updateMatches(matches, tr, query) {
  if (isBlankQuery(query)) {
    return { matches: [], start: 0, removed: matches.length, origins: [], dropped: [] };
  }
  const { doc, mapping } = tr;
  const windows = searchWindows(doc, changedRanges(mapping), query.length - 1);
  if (windows.length === 0) {
    return { matches, start: 0, removed: 0, origins: [], dropped: [] };
  }
  const foldedQuery = foldCase(query);
  const found = windows.flatMap((window) =>
    findInText(collectText(doc, window.from, window.to), foldedQuery),
  );

  // Matches wholly before the first window are untouched, and those wholly after the last one
  // only move by the change in size; the rest are mapped one by one.
  const inverse = mapping.invert();
  const firstWindowStart = inverse.map(windows[0].from, -1);
  const lastWindowEnd = inverse.map(windows.at(-1).to, 1);
  const start = firstIndexWhere(matches, (match) => match.to > firstWindowStart);
  const end = Math.max(
    start,
    firstIndexWhere(matches, (match) => match.from >= lastWindowEnd),
  );

  const kept = [];
  const dropped = [];
  const cursor = { index: 0 };
  for (let index = start; index < end; index += 1) {
    const match = matches[index];
    const from = mapping.map(match.from, 1);
    const to = mapping.map(match.to, -1);
    if (to <= from) continue;
    const moved = { from, to };
    if (insideWindows(moved, windows, cursor)) dropped.push({ index, ...moved });
    else kept.push({ match: moved, origin: index });
  }
  const middle = mergeByStart(kept, found);

  const shift = doc.content.size - tr.before.content.size;
  const updated = matches.slice(0, start).concat(middle.matches);
  for (let index = end; index < matches.length; index += 1) {
    const { from, to } = matches[index];
    updated.push({ from: from + shift, to: to + shift });
  }
  return {
    matches: updated,
    start,
    removed: end - start,
    origins: middle.origins,
    dropped,
  };
}

function mergeByStart(kept, found) {
  const merged = [];
  const origins = [];
  let k = 0;
  let f = 0;
  while (k < kept.length || f < found.length) {
    if (f === found.length || (k < kept.length && kept[k].match.from < found[f].from)) {
      merged.push(kept[k].match);
      origins.push(kept[k].origin);
      k += 1;
    } else {
      merged.push(found[f]);
      origins.push(-1);
      f += 1;
    }
  }
  return { matches: merged, origins };
}
