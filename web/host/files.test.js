// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import {
  create,
  exists,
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
