import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Schema } from "@tiptap/pm/model";
import { AUTOSAVE_DELAY_MS, createAutosave } from "./autosave.js";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*" },
    text: {},
  },
});

/** An editor stand-in whose document is a paragraph of `text`. */
function editorWith(text) {
  return {
    text,
    get state() {
      return {
        doc: schema.node("doc", null, [
          schema.node("paragraph", null, [schema.text(this.text)]),
        ]),
      };
    },
  };
}

const stored = (text) =>
  `{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"${text}"}]}]}`;

/** A writer that records each save, its text joined from its pieces only when read. */
function recordingWriter() {
  const saves = [];
  return {
    get saves() {
      return saves.map(([name, pieces]) => [name, [...pieces].join("")]);
    },
    save: (file, pieces) => saves.push([file.name, pieces]),
    flush: vi.fn(async () => true),
  };
}

describe("createAutosave", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves nothing while changes come, then the document as it is a pause after the last one", () => {
    const writer = recordingWriter();
    const autosave = createAutosave(writer);
    const file = { name: "Notes" };
    const editor = editorWith("a");

    for (const text of ["a", "ab", "abc"]) {
      editor.text = text;
      autosave.schedule(file, editor);
      vi.advanceTimersByTime(AUTOSAVE_DELAY_MS - 1);
    }
    expect(writer.saves).toEqual([]);
    editor.text = "abcd";
    vi.advanceTimersByTime(1);
    editor.text = "typed while the save is written";
    expect(writer.saves).toEqual([["Notes", stored("abcd")]]);
    vi.advanceTimersByTime(10 * AUTOSAVE_DELAY_MS);
    expect(writer.saves).toHaveLength(1);
  });

  it("saves a waiting change into the file it was made for, after the page has moved to another space", () => {
    const writer = recordingWriter();
    const autosave = createAutosave(writer);

    autosave.schedule({ name: "First" }, editorWith("first's text"));
    autosave.saveNow();
    autosave.schedule({ name: "Second" }, editorWith("second's text"));
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);

    expect(writer.saves).toEqual([
      ["First", stored("first's text")],
      ["Second", stored("second's text")],
    ]);
  });

  it("flush writes the waiting change at once, cancels its timer and waits for the writer", async () => {
    const writer = recordingWriter();
    writer.flush.mockResolvedValue(false);
    const autosave = createAutosave(writer);
    const file = { name: "Notes" };

    autosave.schedule(file, editorWith("typed"));
    await expect(autosave.flush(file)).resolves.toBe(false);
    expect(writer.saves).toEqual([["Notes", stored("typed")]]);
    expect(writer.flush).toHaveBeenCalledWith(file);

    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS);
    autosave.saveNow();
    expect(writer.saves).toHaveLength(1);
  });
});
