import { describe, expect, it } from "vitest";
import { firstCards } from "./card-batches.js";

describe("firstCards", () => {
  const groups = { recent: ["r1", "r2", "r3"], older: ["o1", "o2"] };

  it.each([
    [0, [], []],
    [2, ["r1", "r2"], []],
    [3, ["r1", "r2", "r3"], []],
    [4, ["r1", "r2", "r3"], ["o1"]],
    [5, ["r1", "r2", "r3"], ["o1", "o2"]],
    [50, ["r1", "r2", "r3"], ["o1", "o2"]],
  ])("%i cards shown are recent %j and older %j", (shown, recent, older) => {
    expect(firstCards(groups, shown)).toEqual({ recent, older });
  });

  it.each([
    [{ recent: [], older: ["o1", "o2"] }, 1, { recent: [], older: ["o1"] }],
    [{ recent: ["r1"], older: [] }, 3, { recent: ["r1"], older: [] }],
  ])("with an empty group, %j shows %i as %j", (only, shown, expected) => {
    expect(firstCards(only, shown)).toEqual(expected);
  });
});
