// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { startPagePath } from "./start-page.js";

describe("startPagePath", () => {
  let fake;

  afterEach(() => fake.restore());

  it.each([
    [true, "/spaces"],
    [false, "/welcome"],
  ])("spaces directory exists: %s, goes to %s", async (found, expected) => {
    fake = useFakeHost({ exists: () => found });
    await expect(startPagePath()).resolves.toBe(expected);
    expect(fake.calls).toEqual([
      { op: "exists", args: { path: "Vellumar/Spaces", baseDir: "Document" } },
    ]);
  });

  it("passes a failed check on to the caller", async () => {
    fake = useFakeHost({
      exists: () => {
        throw new Error("access denied");
      },
    });
    await expect(startPagePath()).rejects.toThrow("access denied");
  });
});
