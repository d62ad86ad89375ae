// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import {
  readPositionRecord,
  restoredCaret,
  writePositionRecord,
} from "./position-record.js";

describe("position records", () => {
  beforeEach(() => localStorage.clear());

  it("stores the caret and the scroll offset under the space's exact name", () => {
    writePositionRecord(localStorage, "Plan 100% + 🎉", {
      cursorPos: 42,
      scrollY: 310.5,
    });
    expect(localStorage.getItem("space-state-Plan 100% + 🎉")).toBe(
      '{"cursorPos":42,"scrollY":310.5}',
    );
    expect(readPositionRecord(localStorage, "Plan 100% + 🎉")).toEqual({
      cursorPos: 42,
      scrollY: 310.5,
    });
    expect(readPositionRecord(localStorage, "Plan 100% + ")).toBeNull();
  });

  it.each([
    ["not JSON", "{cursorPos: 3"],
    ["null", "null"],
    ["a number", "7"],
    ["a missing caret", '{"scrollY":0}'],
    ["a missing scroll offset", '{"cursorPos":3}'],
    ["a caret given as text", '{"cursorPos":"3","scrollY":0}'],
    ["a fractional caret", '{"cursorPos":2.5,"scrollY":0}'],
    ["a scroll offset given as text", '{"cursorPos":3,"scrollY":"10"}'],
  ])("ignores a record holding %s", (_, text) => {
    localStorage.setItem("space-state-Notes", text);
    expect(readPositionRecord(localStorage, "Notes")).toBeNull();
  });

  it("reads a record with extra members and a negative caret as it is", () => {
    localStorage.setItem(
      "space-state-Notes",
      '{"scrollY":12,"cursorPos":-4,"extra":true}',
    );
    expect(readPositionRecord(localStorage, "Notes")).toEqual({
      cursorPos: -4,
      scrollY: 12,
    });
  });
});

describe("restoredCaret", () => {
  it.each([
    [-4, 20, 1],
    [0, 20, 1],
    [1, 20, 1],
    [12, 20, 12],
    [19, 20, 19],
    [20, 20, 19],
    [500, 20, 19],
  ])(
    "puts a recorded caret %i in content of size %i at %i",
    (caret, size, expected) => {
      expect(restoredCaret(caret, size)).toBe(expected);
    },
  );
});
