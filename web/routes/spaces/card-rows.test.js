import { describe, expect, it } from "vitest";
import { gridItems, keptCells, rowsInView } from "./card-rows.js";

describe("rowsInView", () => {
  const grid = { viewportHeight: 300, rowPitch: 100, rows: 50, overscan: 1 };

  it.each([
    ["at the top of the window", 0, { start: 0, end: 4 }],
    ["below the window's top", 150, { start: 0, end: 3 }],
    ["entirely below the window", 400, { start: 0, end: 0 }],
    ["just below the window", 300, { start: 0, end: 1 }],
    ["scrolled by whole rows", -1000, { start: 9, end: 14 }],
    ["scrolled by part of a row", -1050, { start: 9, end: 15 }],
    ["scrolled to its end", -4700, { start: 46, end: 50 }],
    ["scrolled past its end", -6000, { start: 50, end: 50 }],
  ])("for a grid %s (top %i) is %j", (_, top, expected) => {
    expect(rowsInView({ ...grid, top })).toEqual(expected);
  });

  it.each([
    [
      { ...grid, top: 0, rows: 2 },
      { start: 0, end: 2 },
    ],
    [
      { ...grid, top: 0, rows: 0 },
      { start: 0, end: 0 },
    ],
    [
      { ...grid, top: -1000, overscan: 0 },
      { start: 10, end: 13 },
    ],
  ])("%j gives %j", (view, expected) => {
    expect(rowsInView(view)).toEqual(expected);
  });
});

describe("gridItems", () => {
  it.each([
    ["an empty grid", 0, { start: 0, end: 0 }, [], []],
    ["every row", 5, { start: 0, end: 2 }, [], [0, 1, 2, 3, 4]],
    [
      "the first rows",
      10,
      { start: 0, end: 2 },
      [],
      [0, 1, 2, 3, 4, 5, { gap: 2, rows: 2 }],
    ],
    [
      "rows in the middle",
      12,
      { start: 1, end: 3 },
      [],
      [{ gap: 0, rows: 1 }, 3, 4, 5, 6, 7, 8, { gap: 3, rows: 1 }],
    ],
    [
      "the last, short row",
      11,
      { start: 3, end: 4 },
      [],
      [{ gap: 0, rows: 3 }, 9, 10],
    ],
    ["no row", 9, { start: 3, end: 3 }, [], [{ gap: 0, rows: 3 }]],
    [
      "a kept cell's row above the view",
      30,
      { start: 6, end: 7 },
      [4],
      [
        { gap: 0, rows: 1 },
        3,
        4,
        5,
        { gap: 2, rows: 4 },
        18,
        19,
        20,
        { gap: 7, rows: 3 },
      ],
    ],
    [
      "kept cells in the view and next to it",
      15,
      { start: 1, end: 2 },
      [4, 6, 7],
      [{ gap: 0, rows: 1 }, 3, 4, 5, 6, 7, 8, { gap: 3, rows: 2 }],
    ],
    [
      "kept cells outside the grid",
      6,
      { start: 0, end: 1 },
      [-1, 6],
      [0, 1, 2, { gap: 1, rows: 1 }],
    ],
  ])("in 3 columns, %s", (_, count, view, kept, expected) => {
    expect(gridItems({ count, columns: 3, view, kept })).toEqual(expected);
  });

  it("draws one cell a row in one column", () => {
    expect(
      gridItems({ count: 5, columns: 1, view: { start: 2, end: 3 }, kept: [] }),
    ).toEqual([{ gap: 0, rows: 2 }, 2, { gap: 3, rows: 2 }]);
  });
});

describe("keptCells", () => {
  it.each([
    ["nothing focused", -1, { first: [], second: [] }],
    ["the create cell", 0, { first: [-1, 0, 1], second: [] }],
    ["inside the first grid", 2, { first: [1, 2, 3], second: [] }],
    ["the first grid's last cell", 4, { first: [3, 4], second: [0] }],
    ["the second grid's first cell", 5, { first: [4], second: [0, 1] }],
    ["inside the second grid", 9, { first: [], second: [3, 4, 5] }],
  ])("with %s focused (%i) of a first grid of 5", (_, focused, expected) => {
    expect(keptCells(focused, 5)).toEqual(expected);
  });
});
