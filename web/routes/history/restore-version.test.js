import { describe, expect, it } from "vitest";
import { restoreVersion } from "./restore-version.js";

/**
 * A space whose steps are logged in order: `saves` tells whether each save in turn succeeds,
 * and a failing read rejects.
 */
function loggedSpace({ saves = [true, true], readFails = false } = {}) {
  const log = [];
  let save = 0;
  return {
    log,
    space: {
      flush: async () => {
        const saved = saves[save++];
        log.push(saved ? "save" : "save failed");
        return saved;
      },
      readText: async () => {
        log.push("read");
        if (readFails) {
          throw new Error("no such version");
        }
        return "version text";
      },
      replace: (text) => log.push(`replace with ${text}`),
    },
  };
}

describe("restoreVersion", () => {
  it.each([
    [
      "both saves succeed",
      {},
      ["read", "save", "replace with version text", "save"],
      true,
    ],
    [
      "the text shown cannot be saved",
      { saves: [false] },
      ["read", "save failed"],
      false,
    ],
    [
      "the restored text cannot be saved",
      { saves: [true, false] },
      ["read", "save", "replace with version text", "save failed"],
      false,
    ],
  ])("when %s, runs %j and resolves %s", async (_, options, steps, result) => {
    const { log, space } = loggedSpace(options);
    await expect(restoreVersion(space)).resolves.toBe(result);
    expect(log).toEqual(steps);
  });

  it("changes nothing when the version cannot be read", async () => {
    const { log, space } = loggedSpace({ readFails: true });
    await expect(restoreVersion(space)).rejects.toThrow("no such version");
    expect(log).toEqual(["read"]);
  });
});
