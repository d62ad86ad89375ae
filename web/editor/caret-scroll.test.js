// @vitest-environment happy-dom
import { afterEach, expect, test, vi } from "vitest";
import { followCaret } from "./caret-scroll.js";

afterEach(() => vi.restoreAllMocks());

function editorWithCaretAt(top) {
  return {
    state: { selection: { from: 1 } },
    view: { coordsAtPos: () => ({ top, bottom: top + 16, left: 0, right: 0 }) },
  };
}

test.each([
  { offset: 50, scrolls: false },
  { offset: -50, scrolls: false },
  { offset: 51, scrolls: true },
  { offset: -51, scrolls: true },
])(
  "a caret $offset px from the middle scrolls: $scrolls",
  ({ offset, scrolls }) => {
    const scrollBy = vi.spyOn(window, "scrollBy").mockImplementation(() => {});
    followCaret(editorWithCaretAt(window.innerHeight / 2 + offset));
    if (scrolls) {
      expect(scrollBy).toHaveBeenCalledWith({
        top: offset,
        behavior: "smooth",
      });
    } else {
      expect(scrollBy).not.toHaveBeenCalled();
    }
  },
);
