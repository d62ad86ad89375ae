// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import {
  closeOnBackdropClick,
  createPointerMoveCheck,
  handleListKeydown,
} from "./list-overlay.js";

function listSpy() {
  return { move: vi.fn(), choose: vi.fn(), close: vi.fn() };
}

describe("handleListKeydown", () => {
  it.each([
    ["ArrowDown", "move", [1]],
    ["ArrowUp", "move", [-1]],
    ["Enter", "choose", []],
    ["Escape", "close", []],
  ])("%s calls %s and suppresses the default", (key, called, args) => {
    const list = listSpy();
    const event = new KeyboardEvent("keydown", { key, cancelable: true });
    handleListKeydown(event, list);
    expect(list[called]).toHaveBeenCalledWith(...args);
    const others = Object.keys(list).filter((name) => name !== called);
    others.forEach((name) => expect(list[name]).not.toHaveBeenCalled());
    expect(event.defaultPrevented).toBe(true);
  });

  it("leaves other keys to the input", () => {
    const list = listSpy();
    const event = new KeyboardEvent("keydown", { key: "a", cancelable: true });
    handleListKeydown(event, list);
    Object.values(list).forEach((spy) => expect(spy).not.toHaveBeenCalled());
    expect(event.defaultPrevented).toBe(false);
  });
});

describe("closeOnBackdropClick", () => {
  it("closes for a click on the backdrop only", () => {
    const onClose = vi.fn();
    const backdrop = document.createElement("div");
    const panel = backdrop.appendChild(document.createElement("div"));
    backdrop.addEventListener("click", closeOnBackdropClick(onClose));
    panel.click();
    expect(onClose).not.toHaveBeenCalled();
    backdrop.click();
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("createPointerMoveCheck", () => {
  it.each([
    [[[10, 20]], [false]],
    [
      [
        [10, 20],
        [10, 20],
      ],
      [false, false],
    ],
    [
      [
        [10, 20],
        [11, 20],
      ],
      [false, true],
    ],
    [
      [
        [10, 20],
        [10, 21],
      ],
      [false, true],
    ],
    [
      [
        [10, 20],
        [11, 20],
        [11, 20],
        [10, 20],
      ],
      [false, true, false, true],
    ],
  ])("positions %j are moves %j", (positions, expected) => {
    const pointerMoved = createPointerMoveCheck();
    expect(positions.map(([x, y]) => pointerMoved(x, y))).toEqual(expected);
  });
});
