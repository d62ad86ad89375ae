// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { exportMarkdownFile } from "./export-markdown-file.js";

const editorWithMarkdown = (markdown) => ({
  storage: { markdown: { getMarkdown: () => markdown } },
});

describe("exportMarkdownFile", () => {
  let fake;

  beforeEach(() => {
    vi.stubGlobal("alert", vi.fn());
    vi.spyOn(console, "error").mockImplementation(() => {});
  });

  afterEach(() => {
    fake?.restore();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  /**
   * A host whose Exports folder exists or not; `failing` names an operation that fails.
   * @param {{ exportsExist: boolean, failing?: string }} options
   */
  function hostWith({ exportsExist, failing }) {
    const answer = (op, value) => () => {
      if (op === failing) throw new Error(`${op} failed`);
      return value;
    };
    return useFakeHost({
      exists: answer("exists", exportsExist),
      mkdir: answer("mkdir"),
      write_text_file: answer("write_text_file"),
      resolve_directory: answer("resolve_directory", "/home/u/Documents"),
      join: ({ paths }) => paths.join("/"),
      reveal_item_in_dir: answer("reveal_item_in_dir"),
    });
  }

  it.each([
    [false, ["exists", "mkdir", "write_text_file"]],
    [true, ["exists", "write_text_file"]],
  ])(
    "writes the Markdown to the Exports folder (existing: %s) and shows the file",
    async (exportsExist, fileOps) => {
      fake = hostWith({ exportsExist });
      await exportMarkdownFile(editorWithMarkdown("# Plan\n"), "Plan 100% 🎉");

      expect(fake.calls.map(({ op }) => op)).toEqual([
        ...fileOps,
        "resolve_directory",
        "join",
        "reveal_item_in_dir",
      ]);
      const call = (op) => fake.calls.find((c) => c.op === op).args;
      expect(call("write_text_file")).toMatchObject({
        path: "Vellumar/Exports/Plan 100% 🎉.md",
        contents: "# Plan\n",
      });
      if (!exportsExist) {
        expect(call("mkdir").path).toBe("Vellumar/Exports");
      }
      expect(call("reveal_item_in_dir")).toEqual({
        paths: ["/home/u/Documents/Vellumar/Exports/Plan 100% 🎉.md"],
      });
      expect(alert).not.toHaveBeenCalled();
    },
  );

  it.each(["mkdir", "write_text_file", "reveal_item_in_dir"])(
    "reports a failed %s",
    async (failing) => {
      fake = hostWith({ exportsExist: false, failing });
      await exportMarkdownFile(editorWithMarkdown("text"), "Notes");

      expect(console.error).toHaveBeenCalledWith(
        "Error exporting markdown file:",
        new Error(`${failing} failed`),
      );
      expect(alert).toHaveBeenCalledWith("Error exporting markdown file");
    },
  );

  it("does nothing but say so without an editor", async () => {
    fake = hostWith({ exportsExist: true });
    vi.spyOn(console, "log").mockImplementation(() => {});
    await exportMarkdownFile(null, "Notes");
    expect(console.log).toHaveBeenCalledWith("Editor not available");
    expect(fake.calls).toEqual([]);
  });
});
