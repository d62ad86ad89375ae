/**
 * The query as the filtered list sees it. Every all-blank query lists all names, so moving from
 * one to another does not work the list out anew; any other change of the query does.
 * @param {string} query
 */
export function listQuery(query) {
  return query.trim() === "" ? "" : query;
}

/**
 * The names that contain the trimmed query, ignoring case, in their given order; all names
 * when the query is blank.
 * @param {string[]} names
 * @param {string} query
 */
export function filterSpaceNames(names, query) {
  const needle = query.trim().toLowerCase();
  if (needle === "") {
    return names;
  }
  return names.filter((name) => name.toLowerCase().includes(needle));
}

/**
 * The selection once the query changed: back on the first row whenever the list is worked out
 * anew, where it was otherwise.
 * @param {number} selected
 * @param {string} previousQuery
 * @param {string} nextQuery
 */
export function selectionAfterQueryChange(selected, previousQuery, nextQuery) {
  return listQuery(previousQuery) === listQuery(nextQuery) ? selected : 0;
}

/**
 * The selection moved by `step` rows, held within the list; 0 when the list is empty.
 * @param {number} selected
 * @param {number} step
 * @param {number} count
 */
export function moveSelection(selected, step, count) {
  return Math.max(0, Math.min(selected + step, count - 1));
}

/**
 * The rows to render for a list scrolled to `scrollTop` with a window `viewportHeight` high:
 * those that overlap the window and `overscan` more on either side, as the half-open index
 * range [start, end). Before a row has been measured (`rowHeight` not above 0) only the first
 * row is rendered, so that it can be.
 * @param {{ scrollTop: number, viewportHeight: number, rowHeight: number, count: number, overscan: number }} window
 */
export function visibleRowRange({
  scrollTop,
  viewportHeight,
  rowHeight,
  count,
  overscan,
}) {
  if (rowHeight <= 0) {
    return { start: 0, end: Math.min(count, 1) };
  }
  const firstInView = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const endOfView = Math.ceil(
    (Math.max(0, scrollTop) + viewportHeight) / rowHeight,
  );
  const end = Math.min(count, endOfView + overscan);
  const start = Math.min(Math.max(0, firstInView - overscan), end);
  return { start, end };
}

/**
 * The scroll offset that brings row `index` fully into the window with the least movement:
 * unchanged when the row is in view already, else the row lands on the window's near edge.
 * @param {{ index: number, rowHeight: number, scrollTop: number, viewportHeight: number }} window
 */
export function scrollTopRevealingRow({
  index,
  rowHeight,
  scrollTop,
  viewportHeight,
}) {
  const top = index * rowHeight;
  const bottom = top + rowHeight;
  if (top < scrollTop) {
    return Math.floor(top);
  }
  if (bottom > scrollTop + viewportHeight) {
    return Math.ceil(bottom - viewportHeight);
  }
  return scrollTop;
}
