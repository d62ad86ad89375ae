import { describe, expect, it } from "vitest";
import {
  createPointerMoveCheck,
  filterSpaceNames,
  moveSelection,
  selectionAfterQueryChange,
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

describe("createPointerMoveCheck", () => {
  it.each([
    [[[10, 20]], [false]],
    [
      [
        [10, 20],
        [10, 20],
      ],
      [false, false],
    ],
    [
      [
        [10, 20],
        [11, 20],
      ],
      [false, true],
    ],
    [
      [
        [10, 20],
        [10, 21],
      ],
      [false, true],
    ],
    [
      [
        [10, 20],
        [11, 20],
        [11, 20],
        [10, 20],
      ],
      [false, true, false, true],
    ],
  ])("positions %j are moves %j", (positions, expected) => {
    const pointerMoved = createPointerMoveCheck();
    expect(positions.map(([x, y]) => pointerMoved(x, y))).toEqual(expected);
  });
});
