// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { loadSpaces } from "./load-spaces.js";

describe("loadSpaces", () => {
  let fake;

  afterEach(() => {
    fake.restore();
    vi.restoreAllMocks();
  });

  it("gives the listed spaces and logs nothing", async () => {
    const log = vi.spyOn(console, "log");
    fake = useFakeHost({
      read_dir: () => [
        { name: "Notes.json", isFile: true, isDirectory: false },
      ],
      stat: () => ({ mtime: 1000, size: 2 }),
    });

    await expect(loadSpaces()).resolves.toEqual([
      { name: "Notes", meta: { mtime: new Date(1000), size: 2 } },
    ]);
    expect(log).not.toHaveBeenCalled();
  });

  it.each([
    [
      "the directory cannot be read",
      {
        read_dir: () => {
          throw new Error("No such file or directory");
        },
      },
    ],
    [
      "a space file cannot be examined",
      {
        read_dir: () => [
          { name: "Notes.json", isFile: true, isDirectory: false },
        ],
        stat: () => {
          throw new Error("No such file or directory");
        },
      },
    ],
  ])("gives no spaces and logs one plain line when %s", async (_, handlers) => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const error = vi.spyOn(console, "error");
    fake = useFakeHost(handlers);

    await expect(loadSpaces()).resolves.toEqual([]);

    expect(log.mock.calls).toEqual([["Error: No such file or directory"]]);
    expect(error).not.toHaveBeenCalled();
  });
});
