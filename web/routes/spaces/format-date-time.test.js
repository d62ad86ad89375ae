import { describe, expect, it } from "vitest";
import { formatDateTime } from "./format-date-time.js";
import { useTimeZone } from "$testing/time-zone.js";

describe("formatDateTime in New York time", () => {
  useTimeZone("America/New_York");

  it("runs in the zone it asked for", () => {
    expect(new Date("2025-01-05T12:00:00Z").getTimezoneOffset()).toBe(300);
    expect(new Date("2025-07-05T12:00:00Z").getTimezoneOffset()).toBe(240);
  });

  it.each([
    ["afternoon", "2025-01-05T15:07:00-05:00", "3:07 PM 1/5/2025"],
    [
      "quarter past midnight",
      "2025-12-31T00:15:00-05:00",
      "12:15 AM 12/31/2025",
    ],
    ["midnight", "2025-03-01T00:00:00-05:00", "12:00 AM 3/1/2025"],
    [
      "last minute of the morning",
      "2025-03-01T11:59:59-05:00",
      "11:59 AM 3/1/2025",
    ],
    ["noon", "2025-03-01T12:00:00-05:00", "12:00 PM 3/1/2025"],
    [
      "last minute of the day",
      "2025-11-30T23:59:59-05:00",
      "11:59 PM 11/30/2025",
    ],
    ["summer time", "2025-07-04T09:05:00-04:00", "9:05 AM 7/4/2025"],
    [
      "first hour after the clocks went forward",
      "2025-03-09T03:30:00-04:00",
      "3:30 AM 3/9/2025",
    ],
    [
      "UTC date already the next day",
      "2025-06-01T02:30:00Z",
      "10:30 PM 5/31/2025",
    ],
    [
      "UTC year already the next one",
      "2026-01-01T04:59:00Z",
      "11:59 PM 12/31/2025",
    ],
  ])("%s", (_, isoMoment, expected) => {
    expect(formatDateTime(new Date(isoMoment))).toBe(expected);
  });

  it.each([
    ["invalid date", new Date("not a date")],
    ["null", null],
    ["undefined", undefined],
    ["a number of milliseconds", 1736107620000],
  ])("gives Invalid date for %s", (_, value) => {
    expect(formatDateTime(/** @type {Date} */ (value))).toBe("Invalid date");
  });
});
