// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHistory, useFakeHost } from "$testing/fake-host.js";
import {
  CACHED_VERSIONS,
  VersionHistoryControl,
} from "./version-history-control.svelte.js";

const PATH = "Vellumar/Spaces/Notes.json";
const paragraph = (text) => ({
  type: "paragraph",
  content: [{ type: "text", text }],
});
const documentOf = (...texts) =>
  JSON.stringify({ type: "doc", content: texts.map(paragraph) });

const settled = () => new Promise((resolve) => setTimeout(resolve));

let fake;
let history;
let log;
let space;

beforeEach(() => {
  let clock = 0;
  history = createFakeHistory({ now: () => (clock += 60000) });
  fake = useFakeHost(history.handlers);
  log = [];
  space = {
    path: PATH,
    blocks: ["first", "now"],
    flush: vi.fn(async () => {
      log.push("save");
      return true;
    }),
    replace: vi.fn((text) => log.push(`replace with ${text}`)),
  };
  vi.stubGlobal("alert", vi.fn());
});

afterEach(() => {
  fake.restore();
  vi.unstubAllGlobals();
});

/** A control over `space`; opening it logs "open", closing it "closed". */
function createControl() {
  return new VersionHistoryControl({
    openSpace: async () => {
      log.push("open");
      return space;
    },
    onClose: () => log.push("closed"),
  });
}

/** Records the versions, oldest first, and opens the control on them. */
async function openOn(...texts) {
  texts.forEach((text) => history.record(PATH, text));
  const control = createControl();
  await control.show();
  await settled();
  return control;
}

const textReads = () =>
  fake.calls
    .filter(({ op }) => op === "history_version_text")
    .map(({ args }) => args.id);

describe("opening", () => {
  it("lists the versions newest first once the space has saved, and compares the newest", async () => {
    const control = await openOn(
      documentOf("first"),
      documentOf("first", "now"),
    );
    expect(control.open).toBe(true);
    expect(control.versions.map(({ wordsAdded }) => wordsAdded)).toEqual([
      1, 1,
    ]);
    expect(log).toEqual(["open"]);
    expect(fake.calls.map(({ op }) => op)).toEqual([
      "history_versions",
      "history_version_text",
    ]);
    expect(control.preview).toEqual({ id: control.versions[0].id, rows: [] });
  });

  it("opens on no versions with nothing to compare", async () => {
    const control = await openOn();
    expect([
      control.open,
      control.versions,
      control.failed,
      control.preview,
    ]).toEqual([true, [], false, null]);
  });

  it("opens telling that the versions could not be listed", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake.restore();
    fake = useFakeHost({
      history_versions: () => {
        throw new Error("store locked");
      },
    });
    const control = await openOn();
    expect([control.open, control.failed]).toEqual([true, true]);
  });

  it("does not open without a space", async () => {
    const control = new VersionHistoryControl({
      openSpace: async () => null,
      onClose: () => {},
    });
    await control.show();
    expect(control.open).toBe(false);
    expect(fake.calls).toEqual([]);
  });

  it("lists once when two presses overlap", async () => {
    const control = createControl();
    await Promise.all([control.show(), control.show()]);
    expect(
      fake.calls.filter(({ op }) => op === "history_versions"),
    ).toHaveLength(1);
  });
});

describe("moving the selection", () => {
  it("compares the selected version with the text shown, reading it only then", async () => {
    const control = await openOn(
      documentOf("first"),
      documentOf("first", "now"),
    );
    expect(textReads()).toEqual([control.versions[0].id]);
    control.move(1);
    await settled();
    expect(control.selected).toBe(1);
    expect(textReads()).toEqual([
      control.versions[0].id,
      control.versions[1].id,
    ]);
    expect(control.preview).toEqual({
      id: control.versions[1].id,
      rows: [
        { kind: "same", text: "first" },
        { kind: "changed", parts: [{ text: "now", change: "del" }] },
      ],
    });
  });

  it.each([
    ["down past the end", [1, 1, 1], 2],
    ["up past the start", [-1], 0],
    ["down and back", [1, 1, -1], 1],
  ])("%s stays in the list", async (_, steps, selected) => {
    const control = await openOn("a", "b", "c");
    steps.forEach((step) => control.move(step));
    await settled();
    expect(control.selected).toBe(selected);
    expect(control.preview.id).toBe(control.versions[selected].id);
  });

  it(`keeps the last ${CACHED_VERSIONS} versions read and reads an older one again`, async () => {
    const texts = Array.from(
      { length: CACHED_VERSIONS + 2 },
      (_, index) => `text ${index}`,
    );
    const control = await openOn(...texts);
    for (let index = 1; index < texts.length; index++) {
      control.select(index);
      await settled();
    }
    const readsBefore = textReads().length;
    control.select(texts.length - CACHED_VERSIONS);
    await settled();
    expect(textReads().length).toBe(readsBefore);
    control.select(0);
    await settled();
    expect(textReads().length).toBe(readsBefore + 1);
  });

  it("shows only the last version selected when reads end out of order", async () => {
    const control = await openOn("a", "b", "c");
    const gates = new Map();
    fake.restore();
    fake = useFakeHost({
      ...history.handlers,
      history_version_text: async (args) => {
        await new Promise((resolve) => gates.set(args.id, resolve));
        return history.handlers.history_version_text(args);
      },
    });
    control.select(1);
    control.select(2);
    await settled();
    gates.get(control.versions[2].id)();
    await settled();
    gates.get(control.versions[1].id)();
    await settled();
    expect(control.preview.id).toBe(control.versions[2].id);
  });

  it("shows a version that cannot be read as such, and reads it again next time", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const control = await openOn("a", "b");
    let fail = true;
    fake.restore();
    fake = useFakeHost({
      ...history.handlers,
      history_version_text: (args) => {
        if (fail) throw new Error("corrupt");
        return history.handlers.history_version_text(args);
      },
    });
    control.select(1);
    await settled();
    expect(control.preview).toEqual({ id: control.versions[1].id, rows: null });
    fail = false;
    control.select(0);
    control.select(1);
    await settled();
    expect(control.preview.rows).not.toBe(null);
  });
});

describe("restoring", () => {
  it("saves the text shown, puts the version in the editor, saves it, then closes", async () => {
    const control = await openOn("older", "newest");
    log.length = 0;
    await control.restore(1);
    expect(log).toEqual(["save", "replace with older", "save", "closed"]);
    expect(control.open).toBe(false);
  });

  it("restores the selected version", async () => {
    const control = await openOn("older", "newest");
    control.move(1);
    log.length = 0;
    await control.restoreSelected();
    expect(log).toEqual(["save", "replace with older", "save", "closed"]);
  });

  it("closes, changing nothing, when the text shown cannot be saved", async () => {
    const control = await openOn("older", "newest");
    space.flush.mockResolvedValue(false);
    log.length = 0;
    await control.restore(1);
    expect(space.replace).not.toHaveBeenCalled();
    expect(log).toEqual(["closed"]);
    expect(control.open).toBe(false);
  });

  it("tells a version that cannot be read, changing nothing", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const control = await openOn("older", "newest");
    fake.restore();
    fake = useFakeHost({
      history_version_text: () => {
        throw new Error("corrupt");
      },
    });
    control.move(1);
    await settled();
    log.length = 0;
    await control.restore(1);
    expect(log).toEqual([]);
    expect(alert).toHaveBeenCalledWith("Error restoring the version");
    expect(control.open).toBe(true);
  });
});

describe("keys", () => {
  const keydown = (init) =>
    new KeyboardEvent("keydown", { cancelable: true, ...init });

  it("opens on Ctrl+Shift+H and closes on Escape, telling the page it closed", async () => {
    history.record(PATH, "a");
    const control = createControl();
    control.handleKeydown(keydown({ key: "H", ctrlKey: true, shiftKey: true }));
    await settled();
    expect(control.open).toBe(true);
    control.handleKeydown(keydown({ key: "Escape" }));
    expect(control.open).toBe(false);
    expect(control.versions).toEqual([]);
    expect(log).toEqual(["open", "closed"]);
  });
});
