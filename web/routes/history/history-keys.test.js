// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { handleHistoryKeydown, historyKeyAction } from "./history-keys.js";

/** @param {Partial<KeyboardEventInit>} init */
const keydown = (init) =>
  new KeyboardEvent("keydown", { cancelable: true, ...init });

/** @type {[string, Partial<KeyboardEventInit>, boolean, "open" | "close" | null][]} */
const CASES = [
  ["Ctrl+Shift+H", { key: "H", ctrlKey: true, shiftKey: true }, false, "open"],
  [
    "Ctrl+Shift+H with Caps Lock",
    { key: "h", ctrlKey: true, shiftKey: true },
    false,
    "open",
  ],
  [
    "Ctrl+Shift+H while open",
    { key: "H", ctrlKey: true, shiftKey: true },
    true,
    "open",
  ],
  [
    "Ctrl+Alt+Shift+H",
    { key: "H", ctrlKey: true, altKey: true, shiftKey: true },
    false,
    "open",
  ],
  ["Ctrl+H", { key: "h", ctrlKey: true }, false, null],
  ["Shift+H", { key: "H", shiftKey: true }, false, null],
  ["Meta+Shift+H", { key: "H", metaKey: true, shiftKey: true }, false, null],
  ["Ctrl+Shift+G", { key: "G", ctrlKey: true, shiftKey: true }, false, null],
  ["Escape while open", { key: "Escape" }, true, "close"],
  ["Escape while closed", { key: "Escape" }, false, null],
  ["Enter while open", { key: "Enter" }, true, null],
];

describe("historyKeyAction", () => {
  it.each(CASES)("%s gives %s", (_, init, open, action) => {
    expect(historyKeyAction(keydown(init), { open })).toBe(action);
  });
});

describe("handleHistoryKeydown", () => {
  it.each(CASES)("%s runs %s", (_, init, open, action) => {
    const overlay = { open, show: vi.fn(), close: vi.fn() };
    const event = keydown(init);
    handleHistoryKeydown(event, overlay);
    expect([
      overlay.show.mock.calls.length,
      overlay.close.mock.calls.length,
      event.defaultPrevented,
    ]).toEqual([
      action === "open" ? 1 : 0,
      action === "close" ? 1 : 0,
      action !== null,
    ]);
  });
});
