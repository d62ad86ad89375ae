// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { seedDocumentText } from "../seed-document.js";
import { createGetStarted } from "./first-run-setup.js";

const DOCUMENTS = "";
const PRODUCT = "Vellumar";
const SPACES = "Vellumar/Spaces";
const WELCOME = "Vellumar/Spaces/Welcome 🎉.json";

const onDocuments = (path) => ({ path, baseDir: "Document" });
const call = (op, path) => ({ op, args: onDocuments(path) });
const writeSeed = {
  op: "write_text_file",
  args: { ...onDocuments(WELCOME), contents: seedDocumentText() },
};

/** A fake host over a set of existing paths, which `mkdir` and writes add to. */
function fakeFiles(existing, overrides = {}) {
  const paths = new Set(existing);
  return useFakeHost({
    exists: ({ path }) => paths.has(path),
    mkdir: ({ path }) => void paths.add(path),
    write_text_file: ({ path }) => void paths.add(path),
    ...overrides,
  });
}

describe("Get started", () => {
  let fake;

  afterEach(() => {
    fake?.restore();
  });

  it.each([
    [
      "no documents folder",
      [],
      [
        call("exists", DOCUMENTS),
        call("mkdir", DOCUMENTS),
        call("exists", PRODUCT),
        call("mkdir", PRODUCT),
        call("exists", SPACES),
        call("mkdir", SPACES),
        call("exists", WELCOME),
        writeSeed,
      ],
    ],
    [
      "nothing there yet",
      [DOCUMENTS],
      [
        call("exists", DOCUMENTS),
        call("exists", PRODUCT),
        call("mkdir", PRODUCT),
        call("exists", SPACES),
        call("mkdir", SPACES),
        call("exists", WELCOME),
        writeSeed,
      ],
    ],
    [
      "the product folder without spaces",
      [DOCUMENTS, PRODUCT],
      [
        call("exists", DOCUMENTS),
        call("exists", PRODUCT),
        call("exists", SPACES),
        call("mkdir", SPACES),
        call("exists", WELCOME),
        writeSeed,
      ],
    ],
    [
      "the spaces folder without the welcome space",
      [DOCUMENTS, PRODUCT, SPACES],
      [
        call("exists", DOCUMENTS),
        call("exists", PRODUCT),
        call("exists", SPACES),
        call("exists", WELCOME),
        writeSeed,
      ],
    ],
    [
      "an existing welcome space, which is kept",
      [DOCUMENTS, PRODUCT, SPACES, WELCOME],
      [
        call("exists", DOCUMENTS),
        call("exists", PRODUCT),
        call("exists", SPACES),
        call("exists", WELCOME),
      ],
    ],
  ])(
    "with %s, makes what is missing and opens the list",
    async (_, existing, calls) => {
      const openSpaces = vi.fn();
      fake = fakeFiles(existing);

      await createGetStarted(openSpaces)();

      expect(fake.calls).toEqual(calls);
      expect(openSpaces).toHaveBeenCalledTimes(1);
    },
  );

  it("stops at a failed step, and the next click starts again from the beginning", async () => {
    const openSpaces = vi.fn();
    let failing = true;
    fake = fakeFiles([DOCUMENTS, PRODUCT], {
      mkdir: () => {
        if (failing) throw new Error("cannot create the folder");
      },
    });
    const getStarted = createGetStarted(openSpaces);

    await expect(getStarted()).rejects.toThrow("cannot create the folder");
    expect(fake.calls).toEqual([
      call("exists", DOCUMENTS),
      call("exists", PRODUCT),
      call("exists", SPACES),
      call("mkdir", SPACES),
    ]);
    expect(openSpaces).not.toHaveBeenCalled();

    failing = false;
    fake.calls.length = 0;
    await getStarted();
    expect(fake.calls[0]).toEqual(call("exists", DOCUMENTS));
    expect(fake.calls.at(-1)).toEqual(writeSeed);
    expect(openSpaces).toHaveBeenCalledTimes(1);
  });

  it("ignores a second click while the first is under way", async () => {
    const openSpaces = vi.fn();
    fake = fakeFiles([]);
    const getStarted = createGetStarted(openSpaces);

    await Promise.all([getStarted(), getStarted()]);

    expect(fake.calls.filter(({ op }) => op === "write_text_file")).toEqual([
      writeSeed,
    ]);
    expect(fake.calls.filter(({ op }) => op === "mkdir")).toHaveLength(3);
    expect(openSpaces).toHaveBeenCalledTimes(1);
  });
});
