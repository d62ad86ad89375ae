// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { destroyTestEditors, openSpaceText } from "$testing/test-editor.js";
import {
  overlayClosed,
  overlayOpened,
} from "$overlay-count/overlay-counter.js";
import { SpacePage } from "./space-page.svelte.js";
import { saveStatus } from "./save-status.svelte.js";

const spacePath = (name) => `Vellumar/Spaces/${name}.json`;

let fake;
/** Reads wait here until their space's gate is opened. */
let gates;

beforeEach(() => {
  vi.stubGlobal("alert", vi.fn());
  gates = new Map();
  fake = useFakeHost({
    stat: () => ({ size: 0, mtime: 0 }),
    read_text_file: async ({ path }) => {
      await gates.get(path)?.promise;
      if (path === spacePath("missing")) {
        throw new Error("No such file");
      }
      return `text of ${path}`;
    },
  });
});

afterEach(() => {
  fake.restore();
  vi.unstubAllGlobals();
});

/** Makes the next read of the space `name` wait until the returned function runs. */
function holdRead(name) {
  let release;
  const promise = new Promise((resolve) => (release = resolve));
  gates.set(spacePath(name), { promise });
  return () => release();
}

const settled = () => new Promise((resolve) => setTimeout(resolve));

function createPage() {
  const navigation = { toSpaces: vi.fn(), toRenamedSpace: vi.fn() };
  return { page: new SpacePage(navigation), navigation };
}

describe("opening a space", () => {
  it("reads the space's file and shows it", async () => {
    const { page, navigation } = createPage();
    page.show("Notes");
    await settled();
    expect([page.loaded, page.file?.name, page.fileText]).toEqual([
      true,
      "Notes",
      `text of ${spacePath("Notes")}`,
    ]);
    expect(navigation.toSpaces).not.toHaveBeenCalled();
  });

  it("ignores a read that ends after a newer opening", async () => {
    const { page } = createPage();
    const releaseFirst = holdRead("First");
    page.show("First");
    page.show("Second");
    await settled();
    releaseFirst();
    await settled();
    expect([page.spaceName, page.file?.name, page.fileText]).toEqual([
      "Second",
      "Second",
      `text of ${spacePath("Second")}`,
    ]);
  });

  it("ignores a read that ends after the page has gone", async () => {
    const { page } = createPage();
    const detach = page.attach();
    const release = holdRead("Notes");
    page.show("Notes");
    detach();
    release();
    await settled();
    expect([page.loaded, page.file]).toEqual([false, null]);
  });

  it.each([
    ["an unreadable file", "missing", ["Error loading Space"]],
    ["no name", "", []],
  ])("goes back to the spaces list for %s", async (_case, name, alerts) => {
    const { page, navigation } = createPage();
    page.show(name);
    await settled();
    expect(vi.mocked(alert).mock.calls.map(([text]) => text)).toEqual(alerts);
    expect(navigation.toSpaces).toHaveBeenCalledOnce();
    expect(page.loaded).toBe(false);
  });

  it("does not read the space again when the same name is shown", async () => {
    const { page } = createPage();
    page.show("Notes");
    page.show("Notes");
    await settled();
    expect(fake.calls.map(({ op }) => op)).toEqual(["stat", "read_text_file"]);
  });
});

describe("a space whose text the editor did not take as it was", () => {
  it.each([
    ["shown empty", true, "Odd"],
    ["shown converted", false, null],
  ])(
    "keeps its text for the backup and, %s, names the space in the status until another opens",
    async (_case, shownEmpty, named) => {
      const { page } = createPage();
      page.show("Odd");
      await settled();
      page.handleConvertedContent(page.file, "[1, 2]", shownEmpty);
      expect(page.file.originalText).toBe("[1, 2]");
      expect(saveStatus.unreadable).toBe(named);

      page.show("Plain");
      await settled();
      expect(saveStatus.unreadable).toBe(null);
    },
  );
});

describe("the editor's starting caret", () => {
  /** An editor as the page sees it once it has started, recording its commands. */
  function startedEditor(isEmpty) {
    return {
      isEmpty,
      isDestroyed: false,
      state: { selection: { from: 1 } },
      on: vi.fn(),
      commands: { focus: vi.fn(), setTextSelection: vi.fn() },
    };
  }

  const nextFrame = () =>
    new Promise((resolve) => requestAnimationFrame(() => resolve()));

  // A quick switcher opened while the space was being read keeps the focus.
  it.each([
    ["a document", false, false, [["end", { scrollIntoView: true }]], []],
    ["a document", false, true, [], []],
    ["an empty document", true, false, [[]], [[1]]],
    ["an empty document", true, true, [], [[1]]],
  ])(
    "in %s (empty: %s), with an overlay open: %s, focuses %j and places the caret at %j",
    async (_case, isEmpty, overlayOpen, focusCalls, caretCalls) => {
      const { page } = createPage();
      page.show("Notes");
      await settled();
      const editor = startedEditor(isEmpty);
      if (overlayOpen) overlayOpened();
      try {
        // The fake has only the parts of an editor that the page reads.
        await page.handleEditorReady(page.file, /** @type {any} */ (editor));
        await nextFrame();
      } finally {
        if (overlayOpen) overlayClosed();
      }
      expect(editor.commands.focus.mock.calls).toEqual(focusCalls);
      expect(editor.commands.setTextSelection.mock.calls).toEqual(caretCalls);
    },
  );
});

describe("the space as its history sees it", () => {
  const paragraphs = (...texts) =>
    JSON.stringify({
      type: "doc",
      content: texts.map((text) => ({
        type: "paragraph",
        content: [{ type: "text", text }],
      })),
    });

  afterEach(() => destroyTestEditors());

  /** A page showing "Notes" in a test editor, and the texts the host was given to write. */
  async function shownInEditor(text) {
    const written = [];
    fake.restore();
    fake = useFakeHost({
      stat: () => ({ size: 0, mtime: 0 }),
      exists: () => true,
      read_text_file: () => text,
      write_text_file: ({ contents }) => {
        written.push(contents);
        return { size: contents.length, mtime: written.length };
      },
    });
    const { page } = createPage();
    page.show("Notes");
    await settled();
    const { editor } = openSpaceText(page.fileText);
    page.editor = editor;
    return { page, editor, written };
  }

  it("is none while no space is shown", async () => {
    const { page } = createPage();
    await expect(page.openHistory()).resolves.toBe(null);
  });

  it("saves the edit waiting to be saved before it tells the space's file and blocks", async () => {
    const { page, editor, written } = await shownInEditor(paragraphs("one"));
    editor.commands.insertContentAt(editor.state.doc.content.size - 1, " two");
    page.handleUpdate(page.file, editor);
    expect(written).toEqual([]);

    const space = await page.openHistory();
    expect(written.map((text) => JSON.parse(text).content.length)).toEqual([1]);
    expect([space.path, space.blocks]).toEqual([
      spacePath("Notes"),
      ["one two"],
    ]);
  });

  it("restores a text as an edit that the next save writes", async () => {
    const { page, editor, written } = await shownInEditor(paragraphs("now"));
    const space = await page.openHistory();
    space.replace(paragraphs("then", "more"));
    page.handleUpdate(page.file, editor);
    await expect(space.flush()).resolves.toBe(true);
    expect(written.map((text) => JSON.parse(text).content.length)).toEqual([2]);
    expect(editor.state.doc.textContent).toBe("thenmore");
  });
});
