/**
 * @typedef {{ gap: number, rows: number }} RowGap `rows` rows from row `gap` on, not drawn
 * @typedef {number | RowGap} GridItem a cell's index, or rows left out
 */

/**
 * The rows of a grid that overlap the window, and `overscan` more on either side, as the
 * half-open row range [start, end). The grid's top is `top` pixels below the window's top
 * (above it when negative) and its rows are `rowPitch` apart, gap included.
 * @param {{ top: number, viewportHeight: number, rowPitch: number, rows: number, overscan: number }} grid
 */
export function rowsInView({ top, viewportHeight, rowPitch, rows, overscan }) {
  const first = Math.floor(-top / rowPitch) - overscan;
  const last = Math.ceil((viewportHeight - top) / rowPitch) + overscan;
  const end = Math.max(0, Math.min(rows, last));
  const start = Math.min(Math.max(0, first), end);
  return { start, end };
}

/**
 * What a grid of `count` cells in `columns` columns draws, in page order: the cells of the rows
 * in `view` and of the rows holding the cells in `kept`, with a gap standing in for each run of
 * rows left out, so that the grid keeps its full height.
 * @param {{ count: number, columns: number, view: { start: number, end: number }, kept: number[] }} grid
 * @returns {GridItem[]}
 */
export function gridItems({ count, columns, view, kept }) {
  const rows = Math.ceil(count / columns);
  const drawn = new Set();
  for (let row = view.start; row < view.end; row++) drawn.add(row);
  for (const cell of kept) {
    if (cell >= 0 && cell < count) drawn.add(Math.floor(cell / columns));
  }
  /** @type {GridItem[]} */
  const items = [];
  let gapStart = 0;
  for (const row of [...drawn].sort((a, b) => a - b)) {
    if (row > gapStart) items.push({ gap: gapStart, rows: row - gapStart });
    const end = Math.min(count, (row + 1) * columns);
    for (let cell = row * columns; cell < end; cell++) items.push(cell);
    gapStart = row + 1;
  }
  if (rows > gapStart) items.push({ gap: gapStart, rows: rows - gapStart });
  return items;
}

/**
 * The cells of the page's two grids to keep drawn around the focused one, whatever is in
 * view: it and its neighbours in page order, so that the focus stays on it and Tab and
 * Shift+Tab reach the next and previous ones. The first grid has `firstCount` cells;
 * `focused` counts from its first cell on through the second grid, -1 when none is focused.
 * @param {number} focused
 * @param {number} firstCount
 * @returns {{ first: number[], second: number[] }}
 */
export function keptCells(focused, firstCount) {
  if (focused < 0) return { first: [], second: [] };
  const around = [focused - 1, focused, focused + 1];
  return {
    first: around.filter((cell) => cell < firstCount),
    second: around
      .filter((cell) => cell >= firstCount)
      .map((cell) => cell - firstCount),
  };
}
