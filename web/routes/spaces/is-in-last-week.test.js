import { afterEach, describe, expect, it, vi } from "vitest";
import { isInLastWeek } from "./is-in-last-week.js";
import { useTimeZone } from "$testing/time-zone.js";

// Local times in New York: the clocks went forward on 9 March 2025 and back
// on 2 November 2025, so a week around those days is not 7 * 24 hours.
describe("isInLastWeek in New York time", () => {
  useTimeZone("America/New_York");

  afterEach(() => vi.useRealTimers());

  it.each([
    ["today, earlier", "2025-06-15T12:00", "2025-06-15T08:00", true],
    ["today, later than now", "2025-06-15T12:00", "2025-06-15T23:59", true],
    ["tomorrow at midnight", "2025-06-15T12:00", "2025-06-16T00:00", false],
    ["next year", "2025-06-15T12:00", "2026-06-15T12:00", false],
    [
      "00:01 seven calendar days ago",
      "2025-06-15T12:00",
      "2025-06-08T00:01",
      true,
    ],
    [
      "midnight seven calendar days ago",
      "2025-06-15T12:00",
      "2025-06-08T00:00",
      true,
    ],
    [
      "23:59 eight calendar days ago",
      "2025-06-15T12:00",
      "2025-06-07T23:59",
      false,
    ],
    [
      "seven days ago, late in the day",
      "2025-06-15T00:00",
      "2025-06-08T23:59",
      true,
    ],
    [
      "across the end of the year",
      "2025-01-03T12:00",
      "2024-12-27T00:00",
      true,
    ],
    [
      "eight days back across the year",
      "2025-01-03T12:00",
      "2024-12-26T23:59",
      false,
    ],
    [
      "across the end of February",
      "2024-03-03T12:00",
      "2024-02-25T00:00",
      true,
    ],
    [
      "eight days back across February",
      "2024-03-03T12:00",
      "2024-02-24T23:59",
      false,
    ],
    [
      "week with the clocks going forward, first day",
      "2025-03-12T00:30",
      "2025-03-05T00:10",
      true,
    ],
    [
      "week with the clocks going forward, day before",
      "2025-03-12T00:30",
      "2025-03-04T23:45",
      false,
    ],
    [
      "week with the clocks going back, first day",
      "2025-11-08T23:30",
      "2025-11-01T23:45",
      true,
    ],
    [
      "week with the clocks going back, day before",
      "2025-11-08T23:30",
      "2025-10-31T23:45",
      false,
    ],
  ])("%s", (_, now, modified, expected) => {
    vi.useFakeTimers({ now: new Date(now) });
    expect(isInLastWeek(new Date(modified))).toBe(expected);
  });

  it.each([
    [
      "7 days ago by local date, still 8 days ago in UTC",
      "2025-03-05T03:00:00Z",
      false,
    ],
    ["today by local date, tomorrow in UTC", "2025-03-13T02:00:00Z", true],
  ])("uses the local calendar: %s", (_, modified, expected) => {
    vi.useFakeTimers({ now: new Date("2025-03-12T10:00") });
    expect(isInLastWeek(new Date(modified))).toBe(expected);
  });

  it.each([
    ["an invalid date", new Date("not a date")],
    ["null", null],
    ["undefined", undefined],
  ])("is false for %s", (_, value) => {
    vi.useFakeTimers({ now: new Date("2025-06-15T12:00") });
    expect(isInLastWeek(value)).toBe(false);
  });
});

// In Santiago the clocks went forward at midnight on 7 September 2025, so
// that day has no 00:00.
describe("isInLastWeek where a day starts at 01:00", () => {
  useTimeZone("America/Santiago");

  afterEach(() => vi.useRealTimers());

  it.each([
    [
      "the day without midnight, seven days back",
      "2025-09-14T10:00",
      "2025-09-07T01:00",
      true,
    ],
    ["the day before it", "2025-09-14T10:00", "2025-09-06T23:59", false],
    [
      "now on the day without midnight",
      "2025-09-07T01:30",
      "2025-09-07T01:00",
      true,
    ],
    [
      "seven days before that day",
      "2025-09-07T01:30",
      "2025-08-31T00:00",
      true,
    ],
  ])("%s", (_, now, modified, expected) => {
    vi.useFakeTimers({ now: new Date(now) });
    expect(isInLastWeek(new Date(modified))).toBe(expected);
  });
});
