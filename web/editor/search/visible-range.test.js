// @vitest-environment happy-dom
import { afterEach, expect, test, vi } from "vitest";
import { Schema } from "@tiptap/pm/model";
import {
  PLACEHOLDER_CLASS,
  PlaceholderRuns,
} from "../performance/placeholder-runs.js";
import { measureVisibleRange } from "./visible-range.js";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*" },
    text: {},
  },
});

afterEach(() => {
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

// Six one-letter paragraphs (each 3 positions long): the first drawn far above the window, the
// next three placeholders a window height tall each, shown as one element, and the last two drawn
// at the window's top.
function viewWithRun() {
  const height = window.innerHeight;
  const doc = schema.node(
    "doc",
    null,
    [..."abcdef"].map((letter) =>
      schema.node("paragraph", null, [schema.text(letter)]),
    ),
  );
  const root = document.createElement("div");
  document.body.append(root);
  const elements = [..."abcdef"].map(() => document.createElement("div"));
  root.append(...elements);
  const runs = new PlaceholderRuns();
  elements.slice(1, 4).forEach((element) => {
    element.className = PLACEHOLDER_CLASS;
    runs.setHeight(element, height);
  });
  runs.redraw();
  const top = -3 * height;
  const places = new Map([
    [elements[0], { top, bottom: top + 100 }],
    [elements[1], { top: top + 100, bottom: 100 }],
    [elements[4], { top: 100, bottom: 200 }],
    [elements[5], { top: 200, bottom: 300 }],
  ]);
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(
    /** @type {(this: HTMLDivElement) => DOMRect} */ (
      function () {
        return places.get(this) ?? { top: 0, bottom: 0 };
      }
    ),
  );
  // The view's parts that measuring the range reads.
  return /** @type {import("@tiptap/pm/view").EditorView} */ (
    /** @type {unknown} */ ({
      state: { doc },
      nodeDOM: (pos) => elements[pos / 3],
    })
  );
}

test("the visible range starts at the placeholder of a run within the margin above the window", () => {
  expect(measureVisibleRange(viewWithRun())).toEqual({ from: 6, to: 18 });
});
