// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { createSpaceCreator } from "./space-creation.js";

const onDocuments = (path) => ({ path, baseDir: "Document" });
const refuse = (message) => () => {
  throw new Error(message);
};

describe("createSpace", () => {
  let fake;

  afterEach(() => {
    fake?.restore();
    vi.restoreAllMocks();
  });

  it.each([
    ["Notes", "Vellumar/Spaces/Notes.json"],
    [" Notes", "Vellumar/Spaces/ Notes.json"],
    ["100% a+b 🎉", "Vellumar/Spaces/100% a+b 🎉.json"],
  ])(
    "creates the empty file of %j, as typed, then opens it",
    async (name, path) => {
      const opened = [];
      fake = useFakeHost({ create: () => 7 });

      await createSpaceCreator((space) => opened.push(space))(name);

      expect(fake.calls).toEqual([{ op: "create", args: onDocuments(path) }]);
      expect(opened).toEqual([name]);
    },
  );

  it.each(["", "   ", "a.b", "Notes ", "con", "Lpt9", "a/b", "why?"])(
    "does nothing for the refused name %j",
    async (name) => {
      const openSpace = vi.fn();
      fake = useFakeHost({ create: () => 7 });

      await createSpaceCreator(openSpace)(name);

      expect(fake.calls).toEqual([]);
      expect(openSpace).not.toHaveBeenCalled();
    },
  );

  it("opens the existing space when the name is taken, leaving its file alone", async () => {
    const opened = [];
    fake = useFakeHost({
      create: refuse("cannot create: File exists"),
      exists: () => true,
    });

    await createSpaceCreator((space) => opened.push(space))("Notes");

    expect(fake.calls).toEqual([
      { op: "create", args: onDocuments("Vellumar/Spaces/Notes.json") },
      { op: "exists", args: onDocuments("Vellumar/Spaces/Notes.json") },
    ]);
    expect(opened).toEqual(["Notes"]);
  });

  it.each([
    ["the file is not there", { exists: () => false }],
    ["the check fails too", { exists: refuse("Permission denied") }],
  ])("swallows a failed create silently when %s", async (_, handlers) => {
    const openSpace = vi.fn();
    const log = vi.spyOn(console, "log");
    const error = vi.spyOn(console, "error");
    fake = useFakeHost({
      create: refuse("No such file or directory"),
      ...handlers,
    });

    await expect(
      createSpaceCreator(openSpace)("Notes"),
    ).resolves.toBeUndefined();

    expect(openSpace).not.toHaveBeenCalled();
    expect(log).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
  });

  it("ignores further creates while one is under way, and takes them again afterwards", async () => {
    /** @type {(value: unknown) => void} */
    let finishCreate;
    const openSpace = vi.fn();
    fake = useFakeHost({
      create: () =>
        new Promise((resolve) => {
          finishCreate = resolve;
        }),
    });
    const createSpace = createSpaceCreator(openSpace);

    const first = createSpace("One");
    await vi.waitFor(() => expect(finishCreate).toBeTypeOf("function"));
    await createSpace("One");
    await createSpace("Two");
    expect(fake.calls.map((call) => call.args.path)).toEqual([
      "Vellumar/Spaces/One.json",
    ]);

    finishCreate(7);
    await first;
    expect(openSpace.mock.calls).toEqual([["One"]]);

    finishCreate = undefined;
    const second = createSpace("Two");
    await vi.waitFor(() => expect(finishCreate).toBeTypeOf("function"));
    finishCreate(8);
    await second;
    expect(openSpace.mock.calls).toEqual([["One"], ["Two"]]);
  });

  it("takes a new create after a failed one", async () => {
    const openSpace = vi.fn();
    let attempts = 0;
    fake = useFakeHost({
      create: () => {
        attempts += 1;
        if (attempts === 1) {
          throw new Error("No such file or directory");
        }
        return 7;
      },
      exists: () => false,
    });
    const createSpace = createSpaceCreator(openSpace);

    await createSpace("Notes");
    await createSpace("Notes");

    expect(openSpace.mock.calls).toEqual([["Notes"]]);
  });
});
