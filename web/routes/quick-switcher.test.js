import { describe, expect, it } from "vitest";
import {
  filterSpaceNames,
  moveSelection,
  scrollTopRevealingRow,
  selectionAfterQueryChange,
  visibleRowRange,
} from "./quick-switcher.js";

describe("filterSpaceNames", () => {
  const names = [
    "Groceries",
    "Trip to Oslo",
    "oslo notes",
    "Welcome 🎉",
    "50% done",
  ];

  it.each([
    ["", names],
    ["   ", names],
    ["\t\n", names],
    ["oslo", ["Trip to Oslo", "oslo notes"]],
    ["OSLO", ["Trip to Oslo", "oslo notes"]],
    ["  oslo  ", ["Trip to Oslo", "oslo notes"]],
    ["to oslo", ["Trip to Oslo"]],
    ["trip  to", []],
    ["🎉", ["Welcome 🎉"]],
    ["% d", ["50% done"]],
    ["zebra", []],
  ])("query %j gives %j", (query, expected) => {
    expect(filterSpaceNames(names, query)).toEqual(expected);
  });

  it("finds nothing in no names, whatever the query", () => {
    expect(filterSpaceNames([], "")).toEqual([]);
    expect(filterSpaceNames([], "a")).toEqual([]);
  });
});

describe("selectionAfterQueryChange", () => {
  it.each([
    ["", "a", 0],
    ["a", "ab", 0],
    ["ab", "a", 0],
    ["a", "", 0],
    ["a", "a ", 0],
    [" a", "a", 0],
    ["a", "   ", 0],
    ["   ", "a", 0],
    ["", " ", 3],
    ["  ", "", 3],
    [" ", "\t", 3],
  ])(
    "from %j to %j the selection of row 3 becomes %i",
    (previous, next, expected) => {
      expect(selectionAfterQueryChange(3, previous, next)).toBe(expected);
    },
  );
});

describe("moveSelection", () => {
  it.each([
    [0, 1, 3, 1],
    [1, 1, 3, 2],
    [2, 1, 3, 2],
    [2, -1, 3, 1],
    [1, -1, 3, 0],
    [0, -1, 3, 0],
    [0, 1, 1, 0],
    [0, -1, 1, 0],
    [0, 1, 0, 0],
    [0, -1, 0, 0],
  ])(
    "from row %i by %i in %i rows gives row %i",
    (selected, step, count, expected) => {
      expect(moveSelection(selected, step, count)).toBe(expected);
    },
  );
});

describe("visibleRowRange", () => {
  // Rows 30px high in a 280px window, with 2 rows of overscan unless the case says otherwise.
  it.each([
    ["at the top", { scrollTop: 0, count: 1000 }, { start: 0, end: 12 }],
    ["a few rows down", { scrollTop: 95, count: 1000 }, { start: 1, end: 15 }],
    [
      "scrolled to the end",
      { scrollTop: 29720, count: 1000 },
      { start: 988, end: 1000 },
    ],
    [
      "with fewer rows than fit",
      { scrollTop: 0, count: 5 },
      { start: 0, end: 5 },
    ],
    ["with no rows", { scrollTop: 0, count: 0 }, { start: 0, end: 0 }],
    [
      "scrolled past a list that shrank",
      { scrollTop: 9000, count: 10 },
      { start: 10, end: 10 },
    ],
    [
      "without overscan",
      { scrollTop: 45, count: 1000, overscan: 0 },
      { start: 1, end: 11 },
    ],
    [
      "before a row was measured",
      { scrollTop: 0, count: 1000, rowHeight: 0 },
      { start: 0, end: 1 },
    ],
    [
      "before a row was measured, with no rows",
      { scrollTop: 0, count: 0, rowHeight: 0 },
      { start: 0, end: 0 },
    ],
  ])("%s", (_, window, expected) => {
    expect(
      visibleRowRange({
        viewportHeight: 280,
        rowHeight: 30,
        overscan: 2,
        ...window,
      }),
    ).toEqual(expected);
  });
});

describe("scrollTopRevealingRow", () => {
  // Rows 30px high in a 280px window.
  it.each([
    ["a row in view stays put", 5, 60, 60],
    ["a row wholly in view at the bottom edge stays put", 10, 50, 50],
    ["a row above the window comes to its top", 3, 200, 90],
    ["a row partly above the window comes to its top", 6, 200, 180],
    ["a row below the window comes to its bottom", 20, 0, 350],
    ["a row partly below the window comes to its bottom", 9, 0, 20],
    ["the first row brings the list back to the top", 0, 4000, 0],
  ])("%s", (_, index, scrollTop, expected) => {
    expect(
      scrollTopRevealingRow({
        index,
        rowHeight: 30,
        scrollTop,
        viewportHeight: 280,
      }),
    ).toBe(expected);
  });

  it("keeps a row of fractional height wholly in view", () => {
    const rowHeight = 33.6;
    const scrollTop = scrollTopRevealingRow({
      index: 9,
      rowHeight,
      scrollTop: 0,
      viewportHeight: 280,
    });
    expect(scrollTop).toBeGreaterThanOrEqual(10 * rowHeight - 280);
    expect(scrollTop).toBeLessThanOrEqual(9 * rowHeight);
  });
});
