// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { useTimeZone } from "$testing/time-zone.js";
import {
  createSpaceFile,
  readSpaceFile,
  renameSpaceFile,
  writeSpaceFile,
} from "./space-file.js";
import { saveStatus } from "./save-status.svelte.js";

describe("writeSpaceFile", () => {
  let fake;

  afterEach(() => {
    fake.restore();
    vi.restoreAllMocks();
  });

  const written = () =>
    fake.calls
      .filter(({ op }) => op === "write_text_file")
      .map(({ args }) => [args.path, args.contents]);

  it("writes the text over the space's file", async () => {
    fake = useFakeHost({ write_text_file: () => {} });
    await writeSpaceFile(createSpaceFile("100% + 🎉"), "{}");
    expect(written()).toEqual([["Vellumar/Spaces/100% + 🎉.json", "{}"]]);
  });

  it("copies the original text beside the space before the first save only, under its current name", async () => {
    fake = useFakeHost({ exists: () => false, write_text_file: () => {} });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const file = createSpaceFile("Broken");
    file.originalText = '{"type":"mystery"}';
    renameSpaceFile(file, "Renamed");

    await writeSpaceFile(file, "first");
    await writeSpaceFile(file, "second");

    expect(written()).toEqual([
      ["Vellumar/Spaces/Renamed.json.bak", '{"type":"mystery"}'],
      ["Vellumar/Spaces/Renamed.json", "first"],
      ["Vellumar/Spaces/Renamed.json", "second"],
    ]);
    expect(console.warn).toHaveBeenCalledWith(
      expect.stringContaining("Vellumar/Spaces/Renamed.json.bak"),
    );
  });

  it("leaves the original file alone while its copy cannot be written", async () => {
    fake = useFakeHost({
      exists: () => false,
      write_text_file: ({ path }) => {
        if (path.endsWith(".bak")) throw new Error("disk full");
      },
    });
    const file = createSpaceFile("Broken");
    file.originalText = "[1]";

    await expect(writeSpaceFile(file, "{}")).rejects.toThrow("disk full");
    expect(written()).toEqual([["Vellumar/Spaces/Broken.json.bak", "[1]"]]);
    expect(file.originalText).toBe("[1]");
  });

  it("keeps an earlier backup and copies to the next free name", async () => {
    const taken = new Set([
      "Vellumar/Spaces/Broken.json.bak",
      "Vellumar/Spaces/Broken.json.2.bak",
    ]);
    fake = useFakeHost({
      exists: ({ path }) => taken.has(path),
      write_text_file: () => {},
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const file = createSpaceFile("Broken");
    file.originalText = "[2]";

    await writeSpaceFile(file, "{}");

    expect(written()).toEqual([
      ["Vellumar/Spaces/Broken.json.3.bak", "[2]"],
      ["Vellumar/Spaces/Broken.json", "{}"],
    ]);
  });

  it("writes nothing for a removed space", async () => {
    fake = useFakeHost({ write_text_file: () => {} });
    const file = createSpaceFile("Gone");
    file.removed = true;
    await writeSpaceFile(file, "{}");
    expect(fake.calls).toEqual([]);
  });
});

describe("a space file changed by another program", () => {
  useTimeZone("UTC");

  const NOTES = "Vellumar/Spaces/Notes.json";
  const COPY =
    "Vellumar/Spaces/Notes (changed elsewhere 2026-12-15 13-05-09).json";
  let fake;
  let files;
  let times;
  /** Paths whose writes fail as on a full disk. */
  let failing;
  /** The writes in pieces under way, by id. */
  const open = new Map();

  /** A documents folder in memory; each write gives its file a later time. */
  function useFolder(initial) {
    files = new Map(Object.entries(initial));
    times = new Map([...files.keys()].map((path) => [path, 1]));
    let clock = 1;
    failing = new Set();
    fake = useFakeHost({
      exists: ({ path }) => files.has(path),
      stat: ({ path }) => {
        if (!files.has(path)) throw new Error("No such file");
        return { size: files.get(path).length, mtime: times.get(path) };
      },
      read_text_file: ({ path }) => files.get(path),
      write_text_file: ({ path, contents }) => {
        if (failing.has(path)) throw new Error("disk full");
        files.set(path, contents);
        times.set(path, ++clock);
      },
      begin_write: ({ id, path }) => open.set(id, { path, pieces: [] }),
      write_piece: ({ id, contents }) => open.get(id).pieces.push(contents),
      commit_write: ({ id }) => {
        const { path, pieces } = open.get(id);
        open.delete(id);
        if (failing.has(path)) throw new Error("disk full");
        files.set(path, pieces.join(""));
        times.set(path, ++clock);
      },
    });
  }

  afterEach(() => {
    fake.restore();
    vi.useRealTimers();
    vi.restoreAllMocks();
    saveStatus.keptVersion = null;
  });

  async function openNotes() {
    const file = createSpaceFile("Notes");
    await readSpaceFile(file);
    return file;
  }

  it.each(
    [
      {
        name: "untouched: only the save is written",
        change: () => {},
        folder: { [NOTES]: "saved" },
      },
      {
        name: "touched with the same text: nothing to keep",
        change: () => times.set(NOTES, 99),
        folder: { [NOTES]: "saved" },
      },
      {
        name: "given the very text being saved: nothing to keep",
        change: () => files.set(NOTES, "saved"),
        folder: { [NOTES]: "saved" },
      },
      {
        name: "removed: the save puts it back",
        change: () => files.delete(NOTES),
        folder: { [NOTES]: "saved" },
      },
      {
        name: "rewritten with the same size: kept as a space of its own",
        change: () => {
          files.set(NOTES, "THEIR");
          times.set(NOTES, 99);
        },
        folder: { [NOTES]: "saved", [COPY]: "THEIR" },
        kept: "Notes (changed elsewhere 2026-12-15 13-05-09)",
      },
      {
        name: "rewritten while a copy of that moment exists: kept beside it",
        change: () => {
          files.set(NOTES, "theirs, longer");
          files.set(COPY, "earlier");
        },
        folder: {
          [NOTES]: "saved",
          [COPY]: "earlier",
          "Vellumar/Spaces/Notes (changed elsewhere 2026-12-15 13-05-09) 2.json":
            "theirs, longer",
        },
        kept: "Notes (changed elsewhere 2026-12-15 13-05-09) 2",
      },
    ].flatMap((outsideChange) => [
      { ...outsideChange, form: "whole", saved: "saved" },
      { ...outsideChange, form: "in pieces", saved: ["sa", "v", "ed"] },
    ]),
  )("$name (saved $form)", async ({ change, folder, kept, saved }) => {
    vi.useFakeTimers({
      now: new Date("2026-12-15T13:05:09Z"),
      toFake: ["Date"],
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    useFolder({ [NOTES]: "opened" });
    const file = await openNotes();
    change();

    await writeSpaceFile(file, saved);

    expect(Object.fromEntries(files)).toEqual(folder);
    expect(saveStatus.keptVersion).toEqual(
      kept ? { space: "Notes", copy: kept } : null,
    );
    expect(console.warn).toHaveBeenCalledTimes(kept ? 1 : 0);
  });

  it.each([
    [
      "touched with the text written in pieces: nothing to keep",
      "saved",
      false,
    ],
    ["rewritten after a save in pieces: kept", "THEIR", true],
  ])("%s", async (_, theirs, kept) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    useFolder({ [NOTES]: "opened" });
    const file = await openNotes();
    await writeSpaceFile(file, ["sa", "v", "ed"]);
    files.set(NOTES, theirs);
    times.set(NOTES, 99);

    await writeSpaceFile(file, ["mi", "ne"]);

    expect(files.get(NOTES)).toBe("mine");
    expect([...files.values()].includes(theirs)).toBe(kept);
    expect(console.warn).toHaveBeenCalledTimes(kept ? 1 : 0);
  });

  it("keeps the other version once, also when the save itself fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    useFolder({ [NOTES]: "opened" });
    const file = await openNotes();
    files.set(NOTES, "theirs");
    times.set(NOTES, 99);
    failing.add(NOTES);

    await expect(writeSpaceFile(file, "mine")).rejects.toThrow("disk full");
    failing.clear();
    await writeSpaceFile(file, "mine");

    const copies = [...files.keys()].filter((path) =>
      path.includes("changed elsewhere"),
    );
    expect(copies).toHaveLength(1);
    expect(files.get(copies[0])).toBe("theirs");
    expect(files.get(NOTES)).toBe("mine");
  });
});
