// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { createExtensions } from "./extensions.js";
import { attachPointerCorrections } from "./pointer-corrections.js";

let element;
let editor;
let pointer;
let detach;

beforeEach(() => {
  element = document.createElement("div");
  document.body.append(element);
  editor = new Editor({
    element,
    extensions: createExtensions(),
    content: "Hello pointer world",
  });
  pointer = { held: false };
  detach = attachPointerCorrections(element, editor, pointer);
});

afterEach(() => {
  detach();
  editor.destroy();
  element.remove();
});

function select(from, to) {
  const { state, view } = editor;
  view.dispatch(
    state.tr.setSelection(TextSelection.create(state.doc, from, to)),
  );
}

function mouse(type, { button = 0, x = 10, y = 10 } = {}) {
  const event = new MouseEvent(type, {
    button,
    clientX: x,
    clientY: y,
    bubbles: true,
  });
  editor.view.dom.dispatchEvent(event);
}

describe("click inside a selection", () => {
  test.each([
    {
      name: "strictly inside, no movement",
      hit: 5,
      up: { x: 10, y: 10 },
      expected: [5, 5],
    },
    {
      name: "inside, moved 4 px",
      hit: 5,
      up: { x: 14, y: 6 },
      expected: [5, 5],
    },
    {
      name: "inside, moved 5 px",
      hit: 5,
      up: { x: 15, y: 10 },
      expected: [2, 9],
    },
    {
      name: "at the selection's start",
      hit: 2,
      up: { x: 10, y: 10 },
      expected: [2, 9],
    },
    {
      name: "at the selection's end",
      hit: 9,
      up: { x: 10, y: 10 },
      expected: [2, 9],
    },
  ])("$name", ({ hit, up, expected }) => {
    select(2, 9);
    editor.view.posAtCoords = () => ({ pos: hit, inside: -1 });
    mouse("mousedown");
    // ProseMirror's own mousedown handling may move the selection; restore it
    // so only the correction's effect is measured.
    select(2, 9);
    mouse("mouseup", up);
    const { from, to } = editor.state.selection;
    expect([from, to]).toEqual(expected);
  });

  test("starting a drag cancels the collapse", () => {
    select(2, 9);
    editor.view.posAtCoords = () => ({ pos: 5, inside: -1 });
    mouse("mousedown");
    select(2, 9);
    element.dispatchEvent(new Event("dragstart", { bubbles: true }));
    mouse("mouseup");
    expect([editor.state.selection.from, editor.state.selection.to]).toEqual([
      2, 9,
    ]);
  });
});

describe("pointer-held flag", () => {
  test("set by a left press, cleared by any release, also outside the editor", () => {
    mouse("mousedown", { button: 2 });
    expect(pointer.held).toBe(false);
    mouse("mousedown");
    expect(pointer.held).toBe(true);
    window.dispatchEvent(new MouseEvent("mouseup", { button: 0 }));
    expect(pointer.held).toBe(false);
  });
});

test.each([3, 4])(
  "mouse button %i never reaches the editor's listeners",
  (button) => {
    const seen = vi.fn();
    editor.view.dom.addEventListener("mousedown", seen);
    mouse("mousedown", { button });
    expect(seen).not.toHaveBeenCalled();
    mouse("mousedown", { button: 0 });
    expect(seen).toHaveBeenCalledTimes(1);
  },
);
