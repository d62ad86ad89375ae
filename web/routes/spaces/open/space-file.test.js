// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import {
  createSpaceFile,
  renameSpaceFile,
  writeSpaceFile,
} from "./space-file.js";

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

  it("copies unreadable text beside the space before the first save only, under its current name", async () => {
    fake = useFakeHost({ exists: () => false, write_text_file: () => {} });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const file = createSpaceFile("Broken");
    file.unreadableText = '{"type":"mystery"}';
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

  it("leaves the unreadable file alone while its copy cannot be written", async () => {
    fake = useFakeHost({
      exists: () => false,
      write_text_file: ({ path }) => {
        if (path.endsWith(".bak")) throw new Error("disk full");
      },
    });
    const file = createSpaceFile("Broken");
    file.unreadableText = "[1]";

    await expect(writeSpaceFile(file, "{}")).rejects.toThrow("disk full");
    expect(written()).toEqual([["Vellumar/Spaces/Broken.json.bak", "[1]"]]);
    expect(file.unreadableText).toBe("[1]");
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
    file.unreadableText = "[2]";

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
