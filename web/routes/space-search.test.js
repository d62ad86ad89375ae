// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import {
  matchCountText,
  moreSpacesText,
  progressText,
  spaceSearchKeyAction,
} from "./space-search.js";
import { switcherKeyAction } from "./quick-switcher-control.svelte.js";
import { isSearchShortcut } from "$editor/search/search-shortcut.js";

/** @param {Partial<KeyboardEventInit>} init */
function keydown(init) {
  return new KeyboardEvent("keydown", { cancelable: true, ...init });
}

describe("spaceSearchKeyAction", () => {
  it.each([
    [
      "Ctrl+Shift+G",
      { key: "G", ctrlKey: true, shiftKey: true },
      false,
      "open",
    ],
    [
      "Ctrl+Shift+G with Caps Lock",
      { key: "g", ctrlKey: true, shiftKey: true },
      false,
      "open",
    ],
    [
      "Ctrl+Shift+G while open",
      { key: "G", ctrlKey: true, shiftKey: true },
      true,
      "open",
    ],
    ["Ctrl+G", { key: "g", ctrlKey: true }, false, null],
    ["Shift+G", { key: "G", shiftKey: true }, false, null],
    ["Ctrl+Shift+F", { key: "F", ctrlKey: true, shiftKey: true }, false, null],
    ["Escape while open", { key: "Escape" }, true, "close"],
    ["Escape while closed", { key: "Escape" }, false, null],
  ])("%s gives %s", (_, init, open, expected) => {
    expect(spaceSearchKeyAction(keydown(init), { open })).toBe(expected);
  });

  it("takes no key that opens the quick switcher or the in-space search", () => {
    const opening = [
      { key: "G", ctrlKey: true, shiftKey: true },
      { key: "g", ctrlKey: true, shiftKey: true },
    ];
    for (const init of opening) {
      const event = keydown(init);
      expect(spaceSearchKeyAction(event, { open: false })).toBe("open");
      expect(
        switcherKeyAction(event, { open: false, onSpacesList: true }),
      ).toBe(null);
      expect(isSearchShortcut(event)).toBe(false);
    }
  });
});

describe("overlay texts", () => {
  it.each([
    [0, "0 matches"],
    [1, "1 match"],
    [2, "2 matches"],
  ])("%i matches read %s", (count, expected) => {
    expect(matchCountText(count)).toBe(expected);
  });

  it.each([
    [null, null],
    [{ done: 0, total: 0 }, "Indexing spaces ..."],
    [{ done: 200, total: 10000 }, "Indexing spaces ... 200 of 10000"],
  ])("progress %j reads %s", (indexing, expected) => {
    expect(progressText(indexing)).toBe(expected);
  });

  it.each([
    [3, 3, null],
    [100, 250, "Showing the 100 spaces with the most matches of 250"],
  ])("%i shown of %i matching reads %s", (shown, matching, expected) => {
    expect(moreSpacesText(shown, matching)).toBe(expected);
  });
});
