// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { copyDocument } from "./copy-document.js";
import { createTestEditor } from "$testing/test-editor.js";

let editor;

afterEach(() => {
  editor?.destroy();
  editor = undefined;
  vi.restoreAllMocks();
});

/** A clipboard that keeps the last text written to it. */
/** @typedef {import("./copy-document.js").CopyFormat} CopyFormat */

function fakeClipboard() {
  return {
    text: undefined,
    async writeText(text) {
      this.text = text;
    },
  };
}

describe("copyDocument", () => {
  it.each([
    ["html", "<h1>Title</h1><p><strong>bold</strong> text</p>"],
    [
      "json",
      '{"type":"doc","content":[{"type":"heading","attrs":{"textAlign":null,"level":1},"content":[{"type":"text","text":"Title"}]},{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","marks":[{"type":"bold"}],"text":"bold"},{"type":"text","text":" text"}]}]}',
    ],
    ["markdown", "# Title\n\n**bold** text"],
    ["text", "Title\n\nbold text"],
  ])("puts the document on the clipboard as %s", async (format, expected) => {
    editor = createTestEditor(
      "<h1>Title</h1><p><strong>bold</strong> text</p>",
    );
    const clipboard = fakeClipboard();
    await copyDocument(editor, /** @type {CopyFormat} */ (format), clipboard);
    expect(clipboard.text).toBe(expected);
  });

  it.each(["html", "json", "markdown", "text"])(
    "copies the empty text as %s without an editor",
    async (format) => {
      const clipboard = fakeClipboard();
      await copyDocument(
        undefined,
        /** @type {CopyFormat} */ (format),
        clipboard,
      );
      expect(clipboard.text).toBe("");
    },
  );

  it.each([
    ["html", "Failed to copy HTML to clipboard:"],
    ["json", "Failed to copy JSON to clipboard:"],
    ["markdown", "Failed to copy Markdown to clipboard:"],
    ["text", "Failed to copy raw text to clipboard:"],
  ])("logs a refused %s write", async (format, message) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const refusal = new Error("not allowed");
    editor = createTestEditor("<p>text</p>");
    await copyDocument(editor, /** @type {CopyFormat} */ (format), {
      writeText: () => Promise.reject(refusal),
    });
    expect(log).toHaveBeenCalledExactlyOnceWith(message, refusal);
  });
});
