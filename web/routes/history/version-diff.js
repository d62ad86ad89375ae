import { diffArrays, diffWords } from "diff";

/** Unchanged blocks shown on each side of a change. */
export const CONTEXT_BLOCKS = 2;
/** Blocks shown at most; the changes past them are counted. */
export const MAX_SHOWN_BLOCKS = 400;
// Beyond these many blocks or words added and removed, a comparison gives up on finding what the
// two have in common and shows the one side removed and the other added: the work grows with
// the length times the number of edits.
const MAX_BLOCK_EDITS = 500;
const MAX_WORD_EDITS = 500;

/**
 * @typedef {{ text: string, change: "ins" | "del" | null }} DiffPart
 * @typedef {{ kind: "same", text: string }
 *   | { kind: "changed", parts: DiffPart[] }
 *   | { kind: "collapsed", count: number }
 *   | { kind: "more", count: number }} DiffRow
 * @typedef {{ same: string[] } | { changed: DiffPart[][] }} Segment
 */

/** @param {DiffPart[]} parts @param {string} text @param {DiffPart["change"]} change */
function addPart(parts, text, change) {
  if (text !== "") {
    parts.push({ text, change });
  }
}

/**
 * One block changed into another, word by word; the whole of each when the two have too little
 * in common to be compared quickly.
 * @param {string} before @param {string} after
 * @returns {DiffPart[]}
 */
export function wordChanges(before, after) {
  /** @type {DiffPart[]} */
  const parts = [];
  const changes = diffWords(before, after, { maxEditLength: MAX_WORD_EDITS });
  if (changes === undefined) {
    addPart(parts, before, "del");
    addPart(parts, after, "ins");
    return parts;
  }
  for (const change of changes) {
    addPart(
      parts,
      change.value,
      change.added ? "ins" : change.removed ? "del" : null,
    );
  }
  return parts;
}

/**
 * The blocks of one run of changes: each removed block paired with the added block in its place
 * and compared by words, the rest removed or added whole.
 * @param {string[]} removed @param {string[]} added
 * @returns {DiffPart[][]}
 */
function changedBlocks(removed, added) {
  return Array.from(
    { length: Math.max(removed.length, added.length) },
    (_, index) => {
      if (index < removed.length && index < added.length) {
        return wordChanges(removed[index], added[index]);
      }
      return index < removed.length
        ? [{ text: removed[index], change: "del" }]
        : [{ text: added[index], change: "ins" }];
    },
  );
}

/**
 * The blocks between the common start and end of two texts, as runs of unchanged and changed
 * blocks.
 * @param {string[]} before @param {string[]} after
 * @returns {Segment[]}
 */
function middleSegments(before, after) {
  const changes = diffArrays(before, after, {
    maxEditLength: MAX_BLOCK_EDITS,
  }) ?? [
    { value: before, removed: true, added: false, count: before.length },
    { value: after, removed: false, added: true, count: after.length },
  ];
  /** @type {Segment[]} */
  const segments = [];
  let removed = [];
  let added = [];
  const endChange = () => {
    if (removed.length > 0 || added.length > 0) {
      segments.push({ changed: changedBlocks(removed, added) });
      removed = [];
      added = [];
    }
  };
  for (const change of changes) {
    if (change.removed) {
      removed.push(...change.value);
    } else if (change.added) {
      added.push(...change.value);
    } else {
      endChange();
      segments.push({ same: change.value });
    }
  }
  endChange();
  return segments;
}

/**
 * Two texts by blocks as runs of unchanged and changed blocks. Their common start and end are
 * found by comparing whole blocks first, so a large text with a few changes costs little more
 * than one look at each block.
 * @param {string[]} before @param {string[]} after
 * @returns {Segment[]}
 */
function blockSegments(before, after) {
  const shorter = Math.min(before.length, after.length);
  let start = 0;
  while (start < shorter && before[start] === after[start]) {
    start += 1;
  }
  let end = 0;
  while (
    end < shorter - start &&
    before[before.length - 1 - end] === after[after.length - 1 - end]
  ) {
    end += 1;
  }
  const segments = [];
  if (start > 0) {
    segments.push({ same: before.slice(0, start) });
  }
  segments.push(
    ...middleSegments(
      before.slice(start, before.length - end),
      after.slice(start, after.length - end),
    ),
  );
  if (end > 0) {
    segments.push({ same: before.slice(before.length - end) });
  }
  return segments;
}

/**
 * The rows that show a run of unchanged blocks: those next to a change, and one row counting
 * the others.
 * @param {string[]} blocks @param {boolean} first @param {boolean} last
 * @returns {DiffRow[]}
 */
function unchangedRows(blocks, first, last) {
  const shownBefore = first ? 0 : CONTEXT_BLOCKS;
  const shownAfter = last ? 0 : CONTEXT_BLOCKS;
  /** @param {string} text @returns {DiffRow} */
  const same = (text) => ({ kind: "same", text });
  // A count standing in for a single block saves nothing.
  if (blocks.length <= shownBefore + shownAfter + 1) {
    return blocks.map(same);
  }
  return [
    ...blocks.slice(0, shownBefore).map(same),
    { kind: "collapsed", count: blocks.length - shownBefore - shownAfter },
    ...blocks.slice(blocks.length - shownAfter).map(same),
  ];
}

/**
 * What the view of one text against another shows: every changed block with its words added
 * and removed marked, `CONTEXT_BLOCKS` unchanged blocks around each change, and a count in place
 * of the unchanged blocks further away. No rows when the texts are the same. Past
 * `MAX_SHOWN_BLOCKS` blocks one row counts the changed blocks left out.
 * @param {string[]} before @param {string[]} after
 * @returns {DiffRow[]}
 */
export function diffRows(before, after) {
  const segments = blockSegments(before, after);
  if (!segments.some((segment) => "changed" in segment)) {
    return [];
  }
  /** @type {DiffRow[]} */
  const rows = [];
  let shown = 0;
  let left = 0;
  segments.forEach((segment, index) => {
    if ("same" in segment) {
      const shownRows = unchangedRows(
        segment.same,
        index === 0,
        index === segments.length - 1,
      );
      if (shown < MAX_SHOWN_BLOCKS) {
        rows.push(...shownRows);
        shown += shownRows.length;
      }
      return;
    }
    for (const parts of segment.changed) {
      if (shown < MAX_SHOWN_BLOCKS) {
        rows.push({ kind: "changed", parts });
        shown += 1;
      } else {
        left += 1;
      }
    }
  });
  if (left > 0) {
    rows.push({ kind: "more", count: left });
  }
  return rows;
}
