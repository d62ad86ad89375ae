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
import { spaceFilePath } from "$storage/spaces.js";

describe("writeSpaceFile", () => {
  let fake;

  afterEach(() => {
    fake.restore();
    vi.restoreAllMocks();
  });

  const written = () =>
    fake.calls
      .filter(({ op }) => op === "write_text_file" || op === "write_backup")
      .map(({ op, args }) => [op, args.path, args.contents]);

  it("writes the text over the space's file", async () => {
    fake = useFakeHost({ write_text_file: () => {} });
    await writeSpaceFile(createSpaceFile("100% + 🎉"), "{}");
    expect(written()).toEqual([
      ["write_text_file", "Vellumar/Spaces/100% + 🎉.json", "{}"],
    ]);
  });

  it("copies the original text beside the space before the first save only, under its current name", async () => {
    fake = useFakeHost({
      write_backup: ({ path }) => `${path.split("/").at(-1)}.bak`,
      write_text_file: () => {},
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const file = createSpaceFile("Broken");
    file.originalText = '{"type":"mystery"}';
    renameSpaceFile(file, "Renamed");

    await writeSpaceFile(file, "first");
    await writeSpaceFile(file, "second");

    expect(written()).toEqual([
      ["write_backup", "Vellumar/Spaces/Renamed.json", '{"type":"mystery"}'],
      ["write_text_file", "Vellumar/Spaces/Renamed.json", "first"],
      ["write_text_file", "Vellumar/Spaces/Renamed.json", "second"],
    ]);
    expect(console.warn).toHaveBeenCalledWith(
      expect.stringContaining("Vellumar/Spaces/Renamed.json.bak"),
    );
  });

  it("leaves the original file alone while its copy cannot be written", async () => {
    fake = useFakeHost({
      write_backup: () => {
        throw new Error("disk full");
      },
      write_text_file: () => {},
    });
    const file = createSpaceFile("Broken");
    file.originalText = "[1]";

    await expect(writeSpaceFile(file, "{}")).rejects.toThrow("disk full");
    expect(written()).toEqual([
      ["write_backup", "Vellumar/Spaces/Broken.json", "[1]"],
    ]);
    expect(file.originalText).toBe("[1]");
  });

  it("names the backup the host chose, beside an earlier one, in its warning", async () => {
    fake = useFakeHost({
      write_backup: () => "Broken.json.3.bak",
      write_text_file: () => {},
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const file = createSpaceFile("Broken");
    file.originalText = "[2]";

    await writeSpaceFile(file, "{}");

    expect(console.warn).toHaveBeenCalledWith(
      'The space "Broken" was not a stored document; its original text is kept in Vellumar/Spaces/Broken.json.3.bak',
    );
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
  /** How often each file changed: its change time, which no program sets. */
  let changes;
  /** Paths whose writes fail as on a full disk. */
  let failing;
  /** Paths that may not be written. */
  let readOnly;
  /** Paths whose status cannot be told. */
  let unexaminable;
  /** Runs once a write has its text, just before the host compares the file. */
  let beforeReplacing;
  /** The writes in pieces under way, by id. */
  const open = new Map();

  /** Another program writes `text` to `path`; its time is put back unless given. */
  function writeElsewhere(path, text, time = times.get(path)) {
    files.set(path, text);
    times.set(path, time);
    changes.set(path, (changes.get(path) ?? 0) + 1);
  }

  const statusOf = (path) => ({
    size: files.get(path).length,
    mtime: times.get(path),
    mtimeNs: `${times.get(path)}000000`,
    ctimeNs: String(changes.get(path)),
    inode: "7",
    device: "1",
  });

  /** Replaces a file as the host does: refused when read-only or not as expected. */
  function replace(path, text, expected) {
    beforeReplacing(path);
    if (readOnly.has(path)) {
      throw new Error(
        `write_text_file: cannot write '${path}': it is read-only`,
      );
    }
    const current = files.has(path) ? statusOf(path) : null;
    const fields = ["size", "mtimeNs", "ctimeNs", "inode", "device"];
    if (
      expected &&
      current &&
      fields.some((field) => current[field] !== expected[field])
    ) {
      throw new Error(
        `commit_write: cannot write '${path}': it was changed by another program`,
      );
    }
    if (failing.has(path)) throw new Error("disk full");
    writeElsewhere(path, text, ++clock);
    return statusOf(path);
  }
  let clock;

  /** A documents folder in memory; each write gives its file a later time. */
  function useFolder(initial) {
    files = new Map(Object.entries(initial));
    times = new Map([...files.keys()].map((path) => [path, 1]));
    changes = new Map([...files.keys()].map((path) => [path, 1]));
    clock = 1;
    failing = new Set();
    readOnly = new Set();
    unexaminable = new Set();
    beforeReplacing = () => {};
    fake = useFakeHost({
      exists: ({ path }) => files.has(path),
      stat: ({ path }) => {
        if (!files.has(path)) throw new Error("No such file");
        if (unexaminable.has(path)) throw new Error("Permission denied");
        return statusOf(path);
      },
      read_text_file: ({ path }) => files.get(path),
      write_text_file: ({ path, contents, expected }) =>
        replace(path, contents, expected),
      begin_write: ({ id, path, expected }) =>
        open.set(id, { path, expected, pieces: [] }),
      write_piece: ({ id, contents }) => open.get(id).pieces.push(contents),
      commit_write: ({ id, pieces }) => {
        const write = open.get(id);
        open.delete(id);
        expect(pieces).toBe(write.pieces.length);
        return replace(write.path, write.pieces.join(""), write.expected);
      },
      abandon_write: ({ id }) => open.delete(id),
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
        change: () => writeElsewhere(NOTES, "opened", 99),
        folder: { [NOTES]: "saved" },
      },
      {
        name: "given the very text being saved: nothing to keep",
        change: () => writeElsewhere(NOTES, "saved"),
        folder: { [NOTES]: "saved" },
      },
      {
        name: "removed: the save puts it back",
        change: () => files.delete(NOTES),
        folder: { [NOTES]: "saved" },
      },
      {
        name: "rewritten with the same size: kept as a space of its own",
        change: () => writeElsewhere(NOTES, "THEIRS", 99),
        folder: { [NOTES]: "saved", [COPY]: "THEIRS" },
        kept: "Notes (changed elsewhere 2026-12-15 13-05-09)",
      },
      {
        name: "rewritten with the same size and its time put back: kept as a space of its own",
        change: () => writeElsewhere(NOTES, "OPENED"),
        folder: { [NOTES]: "saved", [COPY]: "OPENED" },
        kept: "Notes (changed elsewhere 2026-12-15 13-05-09)",
      },
      {
        name: "rewritten while a copy of that moment exists: kept beside it",
        change: () => {
          writeElsewhere(NOTES, "theirs, longer");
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
    ["whole", "saved"],
    ["in pieces", ["sa", "v", "ed"]],
  ])(
    "rewritten while the save (%s) is under way: kept, and the save written again",
    async (_, saved) => {
      vi.spyOn(console, "warn").mockImplementation(() => {});
      useFolder({ [NOTES]: "opened" });
      const file = await openNotes();
      beforeReplacing = (path) => {
        beforeReplacing = () => {};
        writeElsewhere(path, "OPENED");
      };

      await writeSpaceFile(file, saved);

      expect(files.get(NOTES)).toBe("saved");
      expect(saveStatus.keptVersion?.space).toBe("Notes");
      expect(files.get(spaceFilePath(saveStatus.keptVersion.copy))).toBe(
        "OPENED",
      );
    },
  );

  it("asks the host to replace the file only as it was last written, in one call with no look of its own", async () => {
    useFolder({ [NOTES]: "opened" });
    const file = await openNotes();
    await writeSpaceFile(file, ["sa", "v", "ed"]);
    const afterFirstSave = fake.calls.length;

    await writeSpaceFile(file, "again");

    const [write] = fake.calls.slice(afterFirstSave);
    expect(write).toEqual({
      op: "write_text_file",
      args: expect.objectContaining({
        contents: "again",
        expected: {
          size: 5,
          mtimeNs: "2000000",
          ctimeNs: "2",
          inode: "7",
          device: "1",
        },
      }),
    });
    expect(fake.calls.slice(afterFirstSave).map(({ op }) => op)).toEqual([
      "write_text_file",
    ]);
  });

  it("looks at a file whose status could not be told when it was read before writing over it", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    useFolder({ [NOTES]: "opened" });
    unexaminable.add(NOTES);
    const file = await openNotes();
    unexaminable.clear();
    writeElsewhere(NOTES, "theirs");

    await writeSpaceFile(file, "saved");

    expect(files.get(NOTES)).toBe("saved");
    expect(files.get(spaceFilePath(saveStatus.keptVersion.copy))).toBe(
      "theirs",
    );
  });

  it.each([
    ["whole", "mine"],
    ["in pieces", ["mi", "ne"]],
  ])(
    "a read-only space (saved %s) is left as it is and the save fails with its name",
    async (_, saved) => {
      useFolder({ [NOTES]: "opened" });
      const file = await openNotes();
      readOnly.add(NOTES);

      await expect(writeSpaceFile(file, saved)).rejects.toThrow(
        /^Notes is read-only$/,
      );
      expect(files.get(NOTES)).toBe("opened");
    },
  );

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
    writeElsewhere(NOTES, theirs, 99);

    await writeSpaceFile(file, ["mi", "ne"]);

    expect(files.get(NOTES)).toBe("mine");
    expect([...files.values()].includes(theirs)).toBe(kept);
    expect(console.warn).toHaveBeenCalledTimes(kept ? 1 : 0);
  });

  it("keeps the other version once, also when the save itself fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    useFolder({ [NOTES]: "opened" });
    const file = await openNotes();
    writeElsewhere(NOTES, "theirs", 99);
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
