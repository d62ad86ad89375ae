import { describe, expect, it } from "vitest";
import { isValidSpaceName } from "$storage/space-name.js";
import { useTimeZone } from "$testing/time-zone.js";
import { changedElsewhereName } from "./changed-elsewhere-name.js";

describe("changedElsewhereName in Berlin time", () => {
  useTimeZone("Europe/Berlin");

  it.each([
    [
      "Notes",
      "2026-12-15T13:05:09Z",
      "Notes (changed elsewhere 2026-12-15 14-05-09)",
    ],
    [
      "100% + 🎉",
      "2026-01-02T23:00:00Z",
      "100% + 🎉 (changed elsewhere 2026-01-03 00-00-00)",
    ],
  ])("%s at %s is named %s", (name, moment, expected) => {
    const copyName = changedElsewhereName(name, new Date(moment));
    expect(copyName).toBe(expected);
    expect(isValidSpaceName(copyName)).toBe(true);
  });
});
