// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { listSpaces } from "./spaces.js";

const file = (name) => ({ name, isFile: true, isDirectory: false });
const folder = (name) => ({ name, isFile: false, isDirectory: true });
const pathOf = (fileName) => `Vellumar/Spaces/${fileName}`;

/**
 * A host whose spaces directory holds `entries`, and whose `stat` answers
 * from `times` (file name to mtime in milliseconds or null); sizes are the
 * length of the file name.
 */
function hostWith(entries, times = {}) {
  return useFakeHost({
    read_dir: () => entries,
    stat: ({ path }) => {
      const fileName = path.slice(pathOf("").length);
      return { mtime: times[fileName] ?? null, size: fileName.length };
    },
  });
}

describe("listSpaces", () => {
  let fake;

  afterEach(() => fake.restore());

  it("lists the files ending in .json, named without their last .json", async () => {
    fake = hostWith([
      file("Notes.json"),
      file("a.b.json"),
      file("a.json.json"),
      file(".json"),
      file("Welcome 🎉.json"),
      file("Notes.JSON"),
      file("Draft.Json"),
      file("todo.txt"),
      file("json"),
      file("x.json.bak"),
      file(".tmp-Notes"),
      folder("old.json"),
      { name: "link.json", isFile: false, isDirectory: false },
    ]);

    const spaces = await listSpaces();

    expect(spaces.map((space) => space.name)).toEqual([
      "Notes",
      "a.b",
      "a.json",
      "",
      "Welcome 🎉",
    ]);
    expect(fake.calls.filter((call) => call.op === "stat")).toEqual(
      ["Notes.json", "a.b.json", "a.json.json", ".json", "Welcome 🎉.json"].map(
        (fileName) => ({
          op: "stat",
          args: { path: pathOf(fileName), baseDir: "Document" },
        }),
      ),
    );
  });

  it("reads the spaces directory relative to the documents directory", async () => {
    fake = hostWith([]);
    await expect(listSpaces()).resolves.toEqual([]);
    expect(fake.calls).toEqual([
      {
        op: "read_dir",
        args: { path: "Vellumar/Spaces", baseDir: "Document" },
      },
    ]);
  });

  it("gives each space its modification time as a date and its size", async () => {
    fake = hostWith([file("Notes.json"), file("Empty.json")], {
      "Notes.json": Date.UTC(2025, 0, 5, 15, 7),
    });

    expect(await listSpaces()).toEqual([
      {
        name: "Notes",
        meta: { mtime: new Date(Date.UTC(2025, 0, 5, 15, 7)), size: 10 },
      },
      { name: "Empty", meta: { mtime: null, size: 10 } },
    ]);
  });

  it("sorts newest first, keeps the host's order for equal times and puts a missing time with 0", async () => {
    fake = hostWith(
      [
        "no-time-1",
        "old",
        "epoch",
        "new-1",
        "no-time-2",
        "middle",
        "new-2",
        "new-3",
      ].map((name) => file(`${name}.json`)),
      {
        "old.json": 1000,
        "epoch.json": 0,
        "new-1.json": 3000,
        "middle.json": 2000,
        "new-2.json": 3000,
        "new-3.json": 3000,
      },
    );

    const spaces = await listSpaces();

    expect(spaces.map((space) => space.name)).toEqual([
      "new-1",
      "new-2",
      "new-3",
      "middle",
      "old",
      "no-time-1",
      "epoch",
      "no-time-2",
    ]);
  });

  it("asks for every stat before any of them has answered", async () => {
    const pending = [];
    fake = useFakeHost({
      read_dir: () => ["a", "b", "c"].map((name) => file(`${name}.json`)),
      stat: ({ path }) =>
        new Promise((resolve) => pending.push({ path, resolve })),
    });

    const listing = listSpaces();
    await vi.waitFor(() => expect(pending).toHaveLength(3));
    expect(pending.map((call) => call.path)).toEqual(
      ["a", "b", "c"].map((name) => pathOf(`${name}.json`)),
    );

    // Answering in reverse order must not change which space gets which time.
    pending[2].resolve({ mtime: 1000, size: 3 });
    pending[1].resolve({ mtime: 3000, size: 2 });
    pending[0].resolve({ mtime: 2000, size: 1 });
    const spaces = await listing;
    expect(spaces.map((space) => [space.name, space.meta.size])).toEqual([
      ["b", 2],
      ["a", 1],
      ["c", 3],
    ]);
  });

  it("rejects when the spaces directory cannot be read", async () => {
    fake = useFakeHost({
      read_dir: () => {
        throw new Error(
          "cannot list Vellumar/Spaces: No such file or directory",
        );
      },
    });
    await expect(listSpaces()).rejects.toThrow(
      "cannot list Vellumar/Spaces: No such file or directory",
    );
  });

  it.each([0, 1, 2])(
    "rejects when the stat of space %d of three fails",
    async (failing) => {
      const names = ["a", "b", "c"];
      fake = useFakeHost({
        read_dir: () => names.map((name) => file(`${name}.json`)),
        stat: ({ path }) => {
          if (path === pathOf(`${names[failing]}.json`)) {
            throw new Error("Permission denied");
          }
          return { mtime: 1000, size: 1 };
        },
      });
      await expect(listSpaces()).rejects.toThrow("Permission denied");
    },
  );
});
