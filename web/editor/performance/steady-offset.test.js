import { describe, expect, test } from "vitest";
import { fromSteadyOffset, toSteadyOffset } from "./steady-offset.js";

const START = 100;

/** A layout from the blocks' estimated heights and the heights they are laid out with. */
function layoutOf(estimated, actual) {
  const estimatedStarts = new Float64Array(estimated.length + 1);
  const tops = [START];
  estimated.forEach((height, index) => {
    estimatedStarts[index + 1] = estimatedStarts[index] + height;
    tops.push(tops[index] + actual[index]);
  });
  return {
    start: START,
    estimatedStarts,
    indexAt: (offset) =>
      Math.max(
        0,
        Math.min(
          actual.length - 1,
          tops.findLastIndex((top) => top <= offset),
        ),
      ),
    placeOf: (index) => ({ top: tops[index], height: actual[index] }),
  };
}

const ESTIMATED = [40, 40, 40, 40, 40];

describe("steady offsets", () => {
  // The text at the window's top is the fourth block, 10 px into it; the blocks above it have
  // been measured on one visit and not on the other.
  test.each([
    ["nothing measured", [40, 40, 40, 60, 40], 230],
    ["the blocks above measured", [25, 70, 40, 60, 40], 245],
    ["the block above measured taller", [40, 40, 90, 60, 40], 280],
  ])(
    "the same text at the top gives the same offset: %s",
    (_, actual, offset) => {
      const layout = layoutOf(ESTIMATED, actual);
      expect(toSteadyOffset(layout, offset)).toBeCloseTo(
        START + 120 + (10 / 60) * 40,
      );
    },
  );

  test.each([
    ["above the first block", 30],
    ["at the first block's start", START],
    ["inside a block", 187],
    ["at a block's start", 215],
    ["inside the last block", 300],
    ["past the last block", 400],
  ])("a page offset goes back to itself: %s", (_, offset) => {
    const layout = layoutOf(ESTIMATED, [25, 70, 40, 60, 40]);
    expect(
      fromSteadyOffset(layout, toSteadyOffset(layout, offset)),
    ).toBeCloseTo(offset);
  });

  test("a steady offset from one visit finds the same text on the next", () => {
    const measuredBefore = layoutOf(ESTIMATED, [25, 70, 40, 60, 40]);
    const measuredNow = layoutOf(ESTIMATED, [40, 40, 90, 60, 40]);
    const steady = toSteadyOffset(measuredBefore, 235 + 30);
    expect(fromSteadyOffset(measuredNow, steady)).toBeCloseTo(270 + 30);
  });

  test("a document without blocks keeps the offset as it is", () => {
    expect(fromSteadyOffset(layoutOf([], []), 500)).toBe(500);
    expect(toSteadyOffset(layoutOf([], []), 500)).toBe(500);
  });
});
