// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import {
  create,
  exists,
  FileChangedElsewhereError,
  FileReadOnlyError,
  isSameVersion,
  join,
  mkdir,
  readDir,
  readTextFile,
  remove,
  rename,
  resolveDocumentDirectory,
  revealItemInDir,
  stat,
  writeTextFile,
  writeTextFileInPieces,
} from "./index.js";
import { useFakeHost } from "$testing/fake-host.js";

const onDocuments = (path) => ({ path, baseDir: "Document" });

describe("host helpers", () => {
  let fake;

  afterEach(() => fake.restore());

  it.each([
    ["exists", () => exists("Vellumar/Spaces"), onDocuments("Vellumar/Spaces")],
    ["mkdir", () => mkdir("Vellumar"), onDocuments("Vellumar")],
    [
      "read_dir",
      () => readDir("Vellumar/Spaces"),
      onDocuments("Vellumar/Spaces"),
    ],
    [
      "stat",
      () => stat("Vellumar/Spaces/a.json"),
      onDocuments("Vellumar/Spaces/a.json"),
    ],
    [
      "read_text_file",
      () => readTextFile("Vellumar/Spaces/a.json"),
      onDocuments("Vellumar/Spaces/a.json"),
    ],
    [
      "write_text_file",
      () => writeTextFile("Vellumar/Spaces/a.json", '{"type":"doc"}'),
      { ...onDocuments("Vellumar/Spaces/a.json"), contents: '{"type":"doc"}' },
    ],
    [
      "create",
      () => create("Vellumar/Spaces/b.json"),
      onDocuments("Vellumar/Spaces/b.json"),
    ],
    [
      "rename",
      () => rename("Vellumar/Spaces/a.json", "Vellumar/Spaces/c.json"),
      {
        oldPath: "Vellumar/Spaces/a.json",
        newPath: "Vellumar/Spaces/c.json",
        baseDir: "Document",
      },
    ],
    [
      "remove",
      () => remove("Vellumar/Spaces/c.json"),
      onDocuments("Vellumar/Spaces/c.json"),
    ],
    [
      "resolve_directory",
      () => resolveDocumentDirectory(),
      { directory: "Document" },
    ],
    [
      "join",
      () => join("/home/u/Documents", "Vellumar/Exports", "a.md"),
      { paths: ["/home/u/Documents", "Vellumar/Exports", "a.md"] },
    ],
    [
      "reveal_item_in_dir",
      () => revealItemInDir("/home/u/Documents/Vellumar/Exports/a.md"),
      { paths: ["/home/u/Documents/Vellumar/Exports/a.md"] },
    ],
  ])(
    "%s is called with its arguments and gives the host's result",
    async (op, call, args) => {
      const result = { answeredBy: op };
      fake = useFakeHost({ [op]: () => result });
      await expect(call()).resolves.toBe(result);
      expect(fake.calls).toEqual([{ op, args }]);
    },
  );
});

describe("writeTextFileInPieces", () => {
  let fake;

  afterEach(() => fake.restore());

  /**
   * A fake host that keeps the pieces of each write and the files put in place.
   * @param {{ refuse?: (index: number) => string | null }} [options] the refusal, if any, of piece `index`
   */
  function pieceHost({ refuse = () => null } = {}) {
    const open = new Map();
    const files = new Map();
    const statusOf = (path) => ({ size: files.get(path).length });
    const host = useFakeHost({
      write_text_file: ({ path, contents }) => {
        files.set(path, contents);
        return statusOf(path);
      },
      begin_write: ({ id, path }) => open.set(id, { path, pieces: [] }),
      write_piece: ({ id, index, contents }) => {
        const write = open.get(id);
        const refusal = refuse(index);
        if (refusal || index !== write.pieces.length) {
          open.delete(id);
          throw new Error(refusal ?? `piece ${index} out of order`);
        }
        write.pieces.push(contents);
      },
      commit_write: ({ id, pieces: count }) => {
        const { path, pieces } = open.get(id);
        open.delete(id);
        if (count !== pieces.length) {
          throw new Error(`${count} pieces counted, ${pieces.length} sent`);
        }
        files.set(path, pieces.join(""));
        return statusOf(path);
      },
      abandon_write: ({ id }) => open.delete(id),
    });
    return { ...host, files, open };
  }

  const ops = () => fake.calls.map(({ op }) => op);

  it.each([
    ["one piece", ["{}"]],
    ["no piece", []],
  ])("writes %s with a single call", async (_, pieces) => {
    fake = pieceHost();
    const text = pieces.join("");
    await expect(writeTextFileInPieces("a.json", pieces)).resolves.toEqual({
      pieces: [text],
      status: { size: text.length },
    });
    expect(fake.calls).toEqual([
      {
        op: "write_text_file",
        args: { ...onDocuments("a.json"), contents: text },
      },
    ]);
  });

  it("sends the pieces in order under one id, then puts the file in place", async () => {
    fake = pieceHost();
    const pieces = ['{"type":"doc",', '"content":[🎉', "é]}"];
    await expect(writeTextFileInPieces("a.json", pieces)).resolves.toEqual({
      pieces,
      status: { size: pieces.join("").length },
    });
    expect(ops()).toEqual([
      "begin_write",
      "write_piece",
      "write_piece",
      "write_piece",
      "commit_write",
    ]);
    const [begin, ...rest] = fake.calls.map(({ args }) => args);
    expect(begin).toEqual({ id: begin.id, ...onDocuments("a.json") });
    expect(rest.every(({ id }) => id === begin.id)).toBe(true);
    expect(fake.files.get("a.json")).toBe(pieces.join(""));
    expect(fake.open.size).toBe(0);
  });

  it("makes each piece once the one before has been sent, and sends it once the host took that one", async () => {
    const answers = [];
    fake = useFakeHost({
      begin_write: () => {},
      write_piece: () => new Promise((resolve) => answers.push(resolve)),
      commit_write: () => {},
    });
    const made = [];
    function* pieces() {
      for (const piece of ["a", "b", "c"]) {
        made.push(piece);
        yield piece;
      }
    }
    const writing = writeTextFileInPieces("a.json", {
      [Symbol.iterator]: pieces,
    });
    const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
    await settle();
    expect(ops()).toEqual(["begin_write", "write_piece"]);
    expect(made).toEqual(["a", "b"]);
    answers.shift()();
    await settle();
    expect(ops()).toEqual(["begin_write", "write_piece", "write_piece"]);
    expect(made).toEqual(["a", "b", "c"]);
    answers.shift()();
    await settle();
    answers.shift()();
    await writing;
    expect(ops().at(-1)).toBe("commit_write");
  });

  it("sends the first piece with the write's beginning and the commit with the last piece, before their answers", async () => {
    const answers = [];
    const later = () => new Promise((resolve) => answers.push(resolve));
    fake = useFakeHost({
      begin_write: later,
      write_piece: later,
      commit_write: () => ({ size: 2 }),
    });
    const writing = writeTextFileInPieces("a.json", ["a", "b"]);
    const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
    await settle();
    expect(ops()).toEqual(["begin_write", "write_piece"]);
    answers.splice(0).forEach((answer) => answer());
    await settle();
    expect(ops()).toEqual([
      "begin_write",
      "write_piece",
      "write_piece",
      "commit_write",
    ]);
    answers.splice(0).forEach((answer) => answer());
    await expect(writing).resolves.toEqual({
      pieces: ["a", "b"],
      status: { size: 2 },
    });
  });

  it.each([
    ["the beginning", "begin", "no such folder"],
    ["the last piece", "last piece", "disk full"],
  ])(
    "fails with the reason %s was refused for, not with the failure that follows from it",
    async (_, refused, reason) => {
      const open = new Set();
      const underWay = (id) => {
        if (!open.has(id)) throw new Error("no write under way");
      };
      fake = useFakeHost({
        begin_write: ({ id }) => {
          if (refused === "begin") throw new Error("no such folder");
          open.add(id);
        },
        write_piece: ({ id, index }) => {
          underWay(id);
          if (refused === "last piece" && index === 1) {
            open.delete(id);
            throw new Error("disk full");
          }
        },
        commit_write: ({ id }) => {
          underWay(id);
          return { size: 2 };
        },
        abandon_write: ({ id }) => open.delete(id),
      });
      await expect(writeTextFileInPieces("a.json", ["a", "b"])).rejects.toThrow(
        reason,
      );
      expect(ops().at(-1)).toBe("abandon_write");
    },
  );

  it("stops at a refused piece and abandons the write", async () => {
    fake = pieceHost({ refuse: (index) => (index === 1 ? "disk full" : null) });
    await expect(
      writeTextFileInPieces("a.json", ["a", "b", "c"]),
    ).rejects.toThrow("disk full");
    expect(ops()).toEqual([
      "begin_write",
      "write_piece",
      "write_piece",
      "abandon_write",
    ]);
    expect(fake.files.has("a.json")).toBe(false);
  });

  it("abandons the write when a piece cannot be made", async () => {
    fake = pieceHost();
    function* pieces() {
      yield "a";
      yield "b";
      throw new Error("no more");
    }
    await expect(
      writeTextFileInPieces("a.json", { [Symbol.iterator]: pieces }),
    ).rejects.toThrow("no more");
    expect(ops()).toEqual([
      "begin_write",
      "write_piece",
      "write_piece",
      "abandon_write",
    ]);
    expect(fake.open.size).toBe(0);
  });
});

describe("a write that names the state of the file it replaces", () => {
  let fake;

  afterEach(() => fake.restore());

  const status = {
    mtime: 1765800000123,
    size: 11,
    isFile: true,
    isDirectory: false,
    mtimeNs: "1765800000123456789",
    ctimeNs: "1765800000123456790",
    inode: "18446744073709551615",
    device: "2049",
  };
  const version = {
    size: 11,
    mtimeNs: "1765800000123456789",
    ctimeNs: "1765800000123456790",
    inode: "18446744073709551615",
    device: "2049",
  };

  it.each([
    ["whole", ["one piece"], "write_text_file"],
    ["in pieces", ["one ", "two"], "begin_write"],
  ])("sends the version as the host told it (%s)", async (_, pieces, op) => {
    fake = useFakeHost({
      write_text_file: () => status,
      begin_write: () => {},
      write_piece: () => {},
      commit_write: () => status,
    });
    await expect(
      writeTextFileInPieces("a.json", pieces, status),
    ).resolves.toEqual({ pieces, status });
    const call = fake.calls.find((sent) => sent.op === op);
    expect(call.args.expected).toEqual(version);
    const commit = fake.calls.find((sent) => sent.op === "commit_write");
    expect(commit?.args.pieces).toBe(commit ? pieces.length : undefined);
  });

  it.each([
    [
      "commit_write: cannot write '/d/a.json': it was changed by another program",
      FileChangedElsewhereError,
    ],
    [
      "write_text_file: cannot write '/d/a.json': it is read-only",
      FileReadOnlyError,
    ],
    ["commit_write: cannot write '/d/a.json': No space left on device", Error],
  ])("tells the host's refusal %j apart", async (message, kind) => {
    fake = useFakeHost({
      write_text_file: () => {
        throw new Error(message);
      },
      begin_write: () => {},
      write_piece: () => {},
      commit_write: () => {
        throw new Error(message);
      },
      abandon_write: () => {},
    });
    for (const pieces of [["whole"], ["in ", "pieces"]]) {
      const refusal = await writeTextFileInPieces(
        "a.json",
        pieces,
        status,
      ).catch((error) => error);
      expect(refusal).toBeInstanceOf(kind);
      expect(refusal.constructor).toBe(kind);
      expect(refusal.message).toBe(message);
    }
  });

  it.each([
    ["the same state", {}, true],
    ["another change time", { ctimeNs: "1" }, false],
    ["another file in its place", { inode: "2" }, false],
    ["another device", { device: "3" }, false],
    ["another modification time", { mtimeNs: "4" }, false],
    ["another size", { size: 5 }, false],
  ])("compares two looks at a file: %s", (_, change, same) => {
    expect(isSameVersion(status, { ...status, ...change })).toBe(same);
  });
});
