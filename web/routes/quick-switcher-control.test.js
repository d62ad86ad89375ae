// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import {
  QuickSwitcherControl,
  switcherKeyAction,
} from "./quick-switcher-control.svelte.js";

/** Lets the fake host's answers and everything waiting on them run. */
function settled() {
  return new Promise((resolve) => setTimeout(resolve));
}

/** @param {Partial<KeyboardEventInit>} init */
function keydown(init) {
  return new KeyboardEvent("keydown", { cancelable: true, ...init });
}

describe("switcherKeyAction", () => {
  it.each([
    [
      "Ctrl+Shift+F",
      { key: "F", ctrlKey: true, shiftKey: true },
      false,
      false,
      "open",
    ],
    [
      "Ctrl+Shift+F on the list",
      { key: "F", ctrlKey: true, shiftKey: true },
      false,
      true,
      "open",
    ],
    [
      "Ctrl+Shift+F while open",
      { key: "F", ctrlKey: true, shiftKey: true },
      true,
      false,
      "open",
    ],
    [
      "Ctrl+Alt+Shift+F",
      { key: "F", ctrlKey: true, altKey: true, shiftKey: true },
      false,
      false,
      "open",
    ],
    [
      "Ctrl+Shift+Meta+F",
      { key: "F", ctrlKey: true, metaKey: true, shiftKey: true },
      false,
      false,
      "open",
    ],
    [
      "Ctrl+Shift with key f",
      { key: "f", ctrlKey: true, shiftKey: true },
      false,
      true,
      null,
    ],
    ["Shift+F", { key: "F", shiftKey: true }, false, false, null],
    [
      "Meta+Shift+F",
      { key: "F", metaKey: true, shiftKey: true },
      false,
      false,
      null,
    ],
    ["Ctrl+F on the list", { key: "f", ctrlKey: true }, false, true, "open"],
    [
      "Ctrl+Alt+F on the list",
      { key: "f", ctrlKey: true, altKey: true },
      false,
      true,
      "open",
    ],
    ["Ctrl+F elsewhere", { key: "f", ctrlKey: true }, false, false, null],
    [
      "Ctrl with key F on the list",
      { key: "F", ctrlKey: true },
      false,
      true,
      null,
    ],
    ["f on the list", { key: "f" }, false, true, null],
    ["Escape while open", { key: "Escape" }, true, false, "close"],
    [
      "Ctrl+Escape while open",
      { key: "Escape", ctrlKey: true },
      true,
      false,
      "close",
    ],
    ["Escape while closed", { key: "Escape" }, false, false, null],
    ["Enter while open", { key: "Enter" }, true, false, null],
  ])("%s gives %s", (_, init, open, onSpacesList, expected) => {
    expect(switcherKeyAction(keydown(init), { open, onSpacesList })).toBe(
      expected,
    );
  });
});

describe("QuickSwitcherControl", () => {
  let fake;

  afterEach(() => fake?.restore());

  /** A host whose spaces directory holds the given files with their times. */
  function useSpacesHost(files) {
    fake = useFakeHost({
      read_dir: () =>
        Object.keys(files).map((name) => ({
          name,
          isFile: true,
          isDirectory: false,
        })),
      stat: ({ path }) => ({ mtime: files[path.split("/").pop()], size: 10 }),
    });
  }

  it("opens with the names newest first", async () => {
    useSpacesHost({ "Old.json": 1000, "New.json": 3000, "Middle.json": 2000 });
    const control = new QuickSwitcherControl();
    await control.show();
    expect(control.open).toBe(true);
    expect(control.names).toEqual(["New", "Middle", "Old"]);
  });

  it("opens with no names and logs nothing when the listing fails", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    fake = useFakeHost({
      read_dir: () => {
        throw new Error("access denied");
      },
    });
    const control = new QuickSwitcherControl();
    await control.show();
    expect(control.open).toBe(true);
    expect(control.names).toEqual([]);
    expect(log).not.toHaveBeenCalled();
    log.mockRestore();
  });

  it("keeps its names and does not list again while open", async () => {
    useSpacesHost({ "First.json": 1000 });
    const control = new QuickSwitcherControl();
    await control.show();
    const callsWhenOpened = fake.calls.length;
    await control.show();
    expect(fake.calls.length).toBe(callsWhenOpened);
    expect(control.names).toEqual(["First"]);
  });

  it("keeps the names of the first opening when two presses overlap", async () => {
    const files = { "First.json": 1000 };
    useSpacesHost(files);
    const control = new QuickSwitcherControl();
    const first = control.show();
    files["Second.json"] = 2000;
    const second = control.show();
    await Promise.all([first, second]);
    expect(control.open).toBe(true);
    expect(control.names).toEqual(["First"]);
  });

  it("lists again on the next opening", async () => {
    const files = { "First.json": 1000 };
    useSpacesHost(files);
    const control = new QuickSwitcherControl();
    await control.show();
    control.close();
    expect(control.open).toBe(false);
    files["Second.json"] = 2000;
    await control.show();
    expect(control.names).toEqual(["Second", "First"]);
  });

  it.each([
    [
      "Ctrl+Shift+F opens",
      { key: "F", ctrlKey: true, shiftKey: true },
      false,
      false,
      true,
      true,
    ],
    [
      "Ctrl+F on the list opens",
      { key: "f", ctrlKey: true },
      false,
      true,
      true,
      true,
    ],
    [
      "Ctrl+F elsewhere does nothing",
      { key: "f", ctrlKey: true },
      false,
      false,
      false,
      false,
    ],
    ["Escape closes", { key: "Escape" }, true, false, false, true],
    [
      "Escape while closed does nothing",
      { key: "Escape" },
      false,
      false,
      false,
      false,
    ],
  ])("%s", async (_, init, startOpen, onSpacesList, endOpen, suppressed) => {
    useSpacesHost({});
    const control = new QuickSwitcherControl();
    if (startOpen) {
      await control.show();
    }
    const event = keydown(init);
    control.handleKeydown(event, onSpacesList);
    await settled();
    expect(control.open).toBe(endOpen);
    expect(event.defaultPrevented).toBe(suppressed);
  });
});
