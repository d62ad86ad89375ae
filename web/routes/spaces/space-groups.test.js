import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTimeZone } from "$testing/time-zone.js";
import { groupSpaces } from "./space-groups.js";

const space = (name, mtime) => ({
  name,
  meta: { mtime: mtime === null ? null : new Date(mtime), size: 0 },
});

describe("groupSpaces", () => {
  useTimeZone("Europe/Berlin");

  beforeEach(() => {
    vi.useFakeTimers({ now: new Date("2025-03-31T09:00") });
  });

  afterEach(() => vi.useRealTimers());

  it("splits the spaces at the start of the seventh calendar day back, keeping their order", () => {
    const listed = [
      space("future", "2025-04-01T00:00"),
      space("today", "2025-03-31T08:00"),
      space("older-1", "2025-03-23T23:59"),
      space("week-ago", "2025-03-24T00:01"),
      space("no-time", null),
      space("older-2", "2024-03-31T09:00"),
    ];

    const { recent, older } = groupSpaces(listed);

    expect(recent.map((s) => s.name)).toEqual(["today", "week-ago"]);
    expect(older.map((s) => s.name)).toEqual([
      "future",
      "older-1",
      "no-time",
      "older-2",
    ]);
  });

  it.each([
    ["no spaces", [], [], []],
    [
      "only old spaces",
      [space("a", "2025-01-01T00:00"), space("b", null)],
      [],
      ["a", "b"],
    ],
  ])("%s", (_, listed, recentNames, olderNames) => {
    const { recent, older } = groupSpaces(listed);
    expect(recent.map((s) => s.name)).toEqual(recentNames);
    expect(older.map((s) => s.name)).toEqual(olderNames);
  });
});
