// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { createSpaceFile, writeSpaceFile } from "./space-file.js";
import { createSpaceWriter } from "./space-writer.js";
import { renameSpace } from "./rename-space.js";
import { deleteSpace } from "./delete-space.js";

const spacePath = (name) => `Vellumar/Spaces/${name}.json`;

/**
 * A fake documents folder: `files` maps a path to its text, and each write
 * gives the file a later time. `hold(op)` makes the next call of that
 * operation wait until the returned function is called.
 */
function fakeDocuments(initial) {
  const files = new Map(Object.entries(initial));
  const times = new Map();
  let clock = 0;
  const held = new Map();
  const wait = async (op) => {
    const gate = held.get(op);
    if (gate) {
      held.delete(op);
      await gate;
    }
  };
  const statusOf = (path) => ({
    size: files.get(path).length,
    mtime: times.get(path) ?? 0,
    mtimeNs: `${times.get(path) ?? 0}000000`,
  });
  const host = useFakeHost({
    exists: ({ path }) => files.has(path),
    stat: ({ path }) => {
      if (!files.has(path)) {
        throw new Error(`cannot examine "${path}": No such file`);
      }
      return statusOf(path);
    },
    write_text_file: async ({ path, contents }) => {
      await wait("write_text_file");
      files.set(path, contents);
      times.set(path, ++clock);
      return statusOf(path);
    },
    rename: async ({ oldPath, newPath }) => {
      await wait("rename");
      if (!files.has(oldPath)) {
        throw new Error(`cannot rename "${oldPath}": No such file`);
      }
      files.set(newPath, files.get(oldPath));
      times.set(newPath, times.get(oldPath));
      files.delete(oldPath);
    },
    remove: async ({ path }) => {
      await wait("remove");
      files.delete(path);
    },
  });
  return {
    files,
    host,
    hold(op) {
      let release;
      held.set(op, new Promise((resolve) => (release = resolve)));
      return () => release();
    },
    ops: () => host.calls.map(({ op }) => op),
  };
}

let documents;

beforeEach(() => {
  vi.stubGlobal("alert", vi.fn());
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  documents.host.restore();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function setUp(initial) {
  documents = fakeDocuments(initial);
  const writer = createSpaceWriter(writeSpaceFile);
  const file = createSpaceFile("Old");
  return { writer, file, flush: () => writer.flush(file) };
}

describe("renameSpace", () => {
  it("renames the file and tells the page the new name", async () => {
    const { writer, file, flush } = setUp({ [spacePath("Old")]: "text" });
    const onRenamed = vi.fn();

    await renameSpace({
      file,
      newName: "New 100% + 🎉",
      flush,
      writer,
      onRenamed,
    });

    expect([...documents.files]).toEqual([
      [spacePath("New 100% + 🎉"), "text"],
    ]);
    expect(onRenamed).toHaveBeenCalledWith("New 100% + 🎉");
    expect(file.path).toBe(spacePath("New 100% + 🎉"));
  });

  it.each(["", "a.b", "trailing ", "con", "a/b"])(
    "does nothing for the refused name %j",
    async (newName) => {
      const { writer, file, flush } = setUp({ [spacePath("Old")]: "text" });
      const onRenamed = vi.fn();

      await renameSpace({ file, newName, flush, writer, onRenamed });

      expect(documents.ops()).toEqual([]);
      expect(onRenamed).not.toHaveBeenCalled();
      expect(alert).not.toHaveBeenCalled();
    },
  );

  it.each(["Old", "Taken"])(
    "refuses the name %j of an existing space with an alert and changes no file",
    async (newName) => {
      const { writer, file, flush } = setUp({
        [spacePath("Old")]: "old",
        [spacePath("Taken")]: "taken",
      });
      const onRenamed = vi.fn();

      await renameSpace({ file, newName, flush, writer, onRenamed });

      expect(alert).toHaveBeenCalledWith(
        `A space with the name "${newName}" already exists.`,
      );
      expect(documents.ops()).not.toContain("rename");
      expect(documents.files.get(spacePath("Old"))).toBe("old");
      expect(onRenamed).not.toHaveBeenCalled();
    },
  );

  it("writes the waiting edits first, and a save made while the file is renamed reaches the renamed file", async () => {
    const { writer, file, flush } = setUp({ [spacePath("Old")]: "stored" });
    writer.save(file, "edited");
    const releaseRename = documents.hold("rename");

    const renaming = renameSpace({
      file,
      newName: "New",
      flush,
      writer,
      onRenamed: () => {},
    });
    await vi.waitFor(() => expect(documents.ops()).toContain("rename"));
    writer.save(file, "typed during the rename");
    releaseRename();
    await renaming;
    await writer.flush();

    expect([...documents.files]).toEqual([
      [spacePath("New"), "typed during the rename"],
    ]);
  });

  it("stops without a word when the edits cannot be written", async () => {
    const { writer, file } = setUp({ [spacePath("Old")]: "stored" });
    const onRenamed = vi.fn();

    await renameSpace({
      file,
      newName: "New",
      flush: async () => false,
      writer,
      onRenamed,
    });

    expect(documents.ops()).toEqual([]);
    expect(alert).not.toHaveBeenCalled();
    expect(onRenamed).not.toHaveBeenCalled();
  });

  it("reports a failed rename", async () => {
    const { writer, file, flush } = setUp({});
    const onRenamed = vi.fn();

    await renameSpace({ file, newName: "New", flush, writer, onRenamed });

    expect(console.error).toHaveBeenCalledWith(
      "Error renaming space:",
      new Error(`cannot rename "${spacePath("Old")}": No such file`),
    );
    expect(alert).toHaveBeenCalledWith("Error renaming space");
    expect(onRenamed).not.toHaveBeenCalled();
    expect(file.path).toBe(spacePath("Old"));
  });
});

describe("deleteSpace", () => {
  it.each([
    [true, []],
    [false, [[spacePath("Old"), "edited"]]],
  ])(
    "writes the waiting edits, asks, and removes the file only when agreed (%s)",
    async (agreed, remaining) => {
      const { writer, file, flush } = setUp({ [spacePath("Old")]: "stored" });
      const onDeleted = vi.fn();
      vi.stubGlobal(
        "confirm",
        vi.fn(() => {
          expect(documents.files.get(spacePath("Old"))).toBe("edited");
          return agreed;
        }),
      );
      writer.save(file, "edited");

      await deleteSpace({ file, flush, writer, onDeleted });

      expect(confirm).toHaveBeenCalledWith(
        'Are you sure you want to delete the space "Old"?',
      );
      expect([...documents.files]).toEqual(remaining);
      expect(onDeleted).toHaveBeenCalledTimes(agreed ? 1 : 0);
    },
  );

  it("never writes the removed space back", async () => {
    const { writer, file, flush } = setUp({ [spacePath("Old")]: "stored" });
    vi.stubGlobal("confirm", vi.fn().mockReturnValue(true));

    await deleteSpace({ file, flush, writer, onDeleted: () => {} });
    writer.save(file, "typed while leaving");
    await writer.flush();

    expect([...documents.files]).toEqual([]);
  });

  it("stops without asking when the edits cannot be written", async () => {
    const { writer, file } = setUp({ [spacePath("Old")]: "stored" });
    vi.stubGlobal("confirm", vi.fn());

    await deleteSpace({
      file,
      flush: async () => false,
      writer,
      onDeleted: () => {},
    });

    expect(confirm).not.toHaveBeenCalled();
    expect(documents.files.has(spacePath("Old"))).toBe(true);
  });

  it("reports a failed removal and keeps the space", async () => {
    const { writer, file, flush } = setUp({ [spacePath("Old")]: "stored" });
    vi.stubGlobal("confirm", vi.fn().mockReturnValue(true));
    documents.host.restore();
    const refusing = useFakeHost({
      remove: () => {
        throw new Error("permission denied");
      },
    });
    const onDeleted = vi.fn();

    try {
      await deleteSpace({ file, flush, writer, onDeleted });
    } finally {
      refusing.restore();
    }

    expect(console.error).toHaveBeenCalledWith(
      "Error deleting space:",
      new Error("permission denied"),
    );
    expect(alert).toHaveBeenCalledWith("Error deleting space");
    expect(onDeleted).not.toHaveBeenCalled();
    expect(file.removed).toBe(false);
  });
});
