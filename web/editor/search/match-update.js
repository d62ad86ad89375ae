// Brings the matches of a query up to date after a document change without searching the whole
// document again. Only windows around the changed ranges are searched: each reaches one
// character short of a query's length into the unchanged text on both sides, so every match
// that includes or straddles a changed range lies wholly inside a window. Every other match
// lies in unchanged text and is the old match moved by the change. The result equals a full
// search of the new document.
import {
  collectText,
  findInText,
  foldCase,
  isBlankQuery,
} from "./match-finder.js";
import { CHUNK_SIZE, MatchList, toChunks } from "./match-list.js";
import { firstIndexWhere } from "../first-index-where.js";

/** @typedef {import("./match-finder.js").Match} Match */
/** @typedef {{ from: number, to: number }} Range */

/**
 * The ranges of the new document written by the change, merged and in order. A pure deletion
 * leaves an empty range where the deleted content was.
 * @param {import("@tiptap/pm/transform").Mapping} mapping
 * @returns {Range[]}
 */
function changedRanges(mapping) {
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
  const run = runs.find(
    (candidate) => offset < candidate.offset + candidate.length,
  );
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
function searchWindows(doc, ranges, reach) {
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
  while (cursor.index < windows.length && windows[cursor.index].to < match.to) {
    cursor.index += 1;
  }
  const window = windows[cursor.index];
  return (
    window !== undefined && window.from <= match.from && match.to <= window.to
  );
}

const isSmall = (chunk) =>
  chunk !== undefined && chunk.matches.length < CHUNK_SIZE / 4;

/**
 * The chunks [first, end) that may hold matches near the changes: every chunk before them ends
 * before old position `from`, every chunk after them starts at `to` or later. Small neighbours
 * are taken in too, so that repeated edits in one place do not leave ever smaller chunks.
 */
function chunksAround(chunks, from, to) {
  let first = firstIndexWhere(
    chunks,
    ({ shift, matches }) => matches.at(-1).to + shift > from,
  );
  let end =
    first +
    firstIndexWhere(
      chunks.slice(first),
      ({ shift, matches }) => matches[0].from + shift >= to,
    );
  if (isSmall(chunks[first - 1])) first -= 1;
  if (isSmall(chunks[end])) end += 1;
  return { first, end };
}

/**
 * @typedef {{
 *   matches: MatchList,
 *   newIndexOf: (oldIndex: number) => number,
 *   fresh: number[],
 *   dropped: Match[],
 * }} MatchUpdate
 * `newIndexOf` gives the new index of an old match, or -1 when it is gone; `fresh` lists the
 * indices of the matches found again, whose decorations are yet to be made; `dropped` lists
 * the old matches that are gone, at their moved positions, when they still cover any text.
 */

/**
 * The matches of `query` in the transaction's new document, given `list`, those of the old
 * document.
 * @param {MatchList} list
 * @param {import("@tiptap/pm/state").Transaction} tr
 * @param {string} query
 * @returns {MatchUpdate}
 */
export function updateMatches(list, tr, query) {
  const unchanged = {
    matches: list,
    newIndexOf: (index) => index,
    fresh: [],
    dropped: [],
  };
  if (isBlankQuery(query)) return unchanged;
  const { doc, mapping } = tr;
  const windows = searchWindows(doc, changedRanges(mapping), query.length - 1);
  if (windows.length === 0) return unchanged;
  const foldedQuery = foldCase(query);
  const found = windows.flatMap((window) =>
    findInText(collectText(doc, window.from, window.to), foldedQuery),
  );

  // Chunks wholly before the first window are untouched, and those wholly after the last one
  // only move by the change in size; the matches of the chunks between are mapped one by one.
  const inverse = mapping.invert();
  const { chunks } = list;
  const { first, end } = chunksAround(
    chunks,
    inverse.map(windows[0].from, -1),
    inverse.map(windows.at(-1).to, 1),
  );
  const base = chunks
    .slice(0, first)
    .reduce((count, chunk) => count + chunk.matches.length, 0);

  const kept = [];
  const dropped = [];
  const cursor = { index: 0 };
  let oldIndex = base;
  for (const { shift, matches } of chunks.slice(first, end)) {
    for (const match of matches) {
      const from = mapping.map(match.from + shift, 1);
      const to = mapping.map(match.to + shift, -1);
      if (to > from) {
        if (insideWindows({ from, to }, windows, cursor))
          dropped.push({ from, to });
        else kept.push({ from, to, oldIndex });
      }
      oldIndex += 1;
    }
  }
  const middle = mergeByStart(kept, found);

  const sizeChange = doc.content.size - tr.before.content.size;
  const later = chunks
    .slice(end)
    .map((chunk) =>
      sizeChange === 0 ? chunk : { ...chunk, shift: chunk.shift + sizeChange },
    );
  const middleChunks = toChunks(middle.map(({ from, to }) => ({ from, to })));

  const oldMiddleCount = oldIndex - base;
  const newIndexInMiddle = new Map();
  const fresh = [];
  middle.forEach((entry, i) => {
    if (entry.oldIndex === -1) fresh.push(base + i);
    else newIndexInMiddle.set(entry.oldIndex, base + i);
  });
  return {
    matches: new MatchList([
      ...chunks.slice(0, first),
      ...middleChunks,
      ...later,
    ]),
    newIndexOf: (index) => {
      if (index < base) return index;
      if (index >= base + oldMiddleCount)
        return index - oldMiddleCount + middle.length;
      return newIndexInMiddle.get(index) ?? -1;
    },
    fresh,
    dropped,
  };
}

/** Kept and found matches in document order, the found ones without an old index. */
function mergeByStart(kept, found) {
  const merged = [];
  let k = 0;
  let f = 0;
  while (k < kept.length || f < found.length) {
    if (
      f === found.length ||
      (k < kept.length && kept[k].from < found[f].from)
    ) {
      merged.push(kept[k]);
      k += 1;
    } else {
      merged.push({ ...found[f], oldIndex: -1 });
      f += 1;
    }
  }
  return merged;
}
