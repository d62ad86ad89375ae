import { describe, expect, it } from "vitest";
import { relativeTime, wordChangeText } from "./relative-time.js";

const NOW = Date.UTC(2026, 0, 15, 12, 0, 0);
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

describe("relativeTime", () => {
  it.each([
    ["now", 0, "just now"],
    ["59 seconds before", 59 * SECOND, "just now"],
    ["a moment after now", -5 * MINUTE, "just now"],
    ["one minute before", MINUTE, "1 minute ago"],
    ["two minutes and a half before", 2.5 * MINUTE, "2 minutes ago"],
    ["59 minutes before", 59 * MINUTE + 59 * SECOND, "59 minutes ago"],
    ["one hour before", HOUR, "1 hour ago"],
    ["23 hours before", 23 * HOUR + 59 * MINUTE, "23 hours ago"],
    ["one day before", DAY, "1 day ago"],
    ["90 days before", 90 * DAY, "90 days ago"],
  ])("%s gives %s", (_, before, text) => {
    expect(relativeTime(NOW - before, NOW)).toBe(text);
  });
});

describe("wordChangeText", () => {
  it.each([
    [12, 3, "+12 \u22123"],
    [0, 0, "+0 \u22120"],
  ])("%i added and %i removed gives %s", (added, removed, text) => {
    expect(wordChangeText(added, removed)).toBe(text);
  });
});
