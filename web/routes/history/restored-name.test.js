import { describe, expect, it } from "vitest";
import { freeRestoredName, restoredNameCandidate } from "./restored-name.js";

describe("restoredNameCandidate", () => {
  it.each([
    [0, "Notes"],
    [1, "Notes (restored)"],
    [2, "Notes (restored 2)"],
    [3, "Notes (restored 3)"],
  ])("attempt %i is %s", (attempt, name) => {
    expect(restoredNameCandidate("Notes", attempt)).toBe(name);
  });
});

describe("freeRestoredName", () => {
  it.each([
    ["no space bears the name", [], "Notes"],
    ["the name is taken", ["Notes"], "Notes (restored)"],
    [
      "the name and its first restored name are taken",
      ["Notes", "Notes (restored)"],
      "Notes (restored 2)",
    ],
    [
      "three names are taken",
      ["Notes", "Notes (restored)", "Notes (restored 2)"],
      "Notes (restored 3)",
    ],
    [
      "only a later restored name is taken",
      ["Notes (restored)", "Notes (restored 2)"],
      "Notes",
    ],
  ])("when %s, gives %s", async (_, taken, name) => {
    const asked = [];
    const isTaken = async (candidate) => {
      asked.push(candidate);
      return taken.includes(candidate);
    };
    await expect(freeRestoredName("Notes", isTaken)).resolves.toBe(name);
    expect(asked.at(-1)).toBe(name);
  });
});
