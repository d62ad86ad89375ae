// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { readSearch } from "./in-space-search.js";
import {
  centreMatch,
  counterText,
  startSearchSession,
} from "./search-session.js";
import { createSearchEditor, paragraphs } from "$testing/search-fixture.js";

describe("the counter", () => {
  test.each([
    { query: "", total: 0, current: 0, text: "" },
    { query: "   ", total: 0, current: 0, text: "" },
    { query: "x", total: 0, current: 0, text: "No results" },
    { query: " x", total: 12, current: 2, text: "3 / 12" },
    { query: "x", total: 1, current: 0, text: "1 / 1" },
  ])(
    "shows $text for $query with $total matches",
    ({ query, total, current, text }) => {
      expect(counterText(query, total, current)).toBe(text);
    },
  );
});

describe("a search session", () => {
  let editor;
  let session;
  let frames;
  let reports;

  const runFrames = () => {
    const pending = [...frames.values()];
    frames.clear();
    pending.forEach((callback) => callback());
  };
  const lastReport = () => reports.at(-1);
  const activeIndex = () => readSearch(editor.state).index;

  beforeEach(() => {
    frames = new Map();
    let lastFrame = 0;
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
      lastFrame += 1;
      frames.set(lastFrame, callback);
      return lastFrame;
    });
    vi.spyOn(window, "cancelAnimationFrame").mockImplementation((id) =>
      frames.delete(id),
    );
    vi.spyOn(window, "scrollBy").mockImplementation(() => {});
    reports = [];
    editor = createSearchEditor(
      paragraphs("one a", "two a", "three a", "four a", "five a"),
    );
    vi.spyOn(editor.view, "coordsAtPos").mockImplementation((pos) => ({
      top: pos * 10,
      bottom: pos * 10 + 20,
      left: 0,
      right: 0,
    }));
    session = startSearchSession(editor, (counts) => reports.push(counts));
  });

  afterEach(() => {
    session.stop();
    editor.destroy();
    vi.restoreAllMocks();
  });

  const scrollBy = () =>
    /** @type {import("vitest").Mock} */ (
      /** @type {unknown} */ (window.scrollBy)
    );
  const scrolledTo = () => scrollBy().mock.calls.map(([{ top }]) => top);
  const scrollFor = (index) => {
    const { from } = readSearch(editor.state).matches.at(index);
    return from * 10 + 10 - window.innerHeight / 2;
  };

  test("starts with the empty query and no matches", () => {
    expect(lastReport()).toEqual({ total: 0, current: 0 });
    expect(readSearch(editor.state).query).toBe("");
    expect(frames.size).toBe(0);
  });

  test("a query counts the matches and scrolls the first one to the middle", () => {
    session.setQuery("A");
    expect(lastReport()).toEqual({ total: 5, current: 0 });
    runFrames();
    expect(scrolledTo()).toEqual([scrollFor(0)]);
  });

  test("a query without matches reports none and scrolls nowhere", () => {
    session.setQuery("zz");
    expect(lastReport()).toEqual({ total: 0, current: 0 });
    session.step(1);
    runFrames();
    expect(scrolledTo()).toEqual([]);
  });

  test("stepping wraps around at both ends", () => {
    session.setQuery("a");
    session.step(-1);
    expect(lastReport()).toEqual({ total: 5, current: 4 });
    session.step(1);
    expect(lastReport()).toEqual({ total: 5, current: 0 });
    session.step(1);
    session.step(1);
    expect(activeIndex()).toBe(2);
    runFrames();
    expect(scrolledTo()).toEqual([
      scrollFor(0),
      scrollFor(4),
      scrollFor(0),
      scrollFor(1),
      scrollFor(2),
    ]);
  });

  test("an edit that adds a match starts again at the first match", async () => {
    session.setQuery("a");
    session.step(1);
    session.step(1);
    runFrames();
    scrollBy().mockClear();
    editor.commands.insertContentAt(1, "a");
    await Promise.resolve();
    expect(lastReport()).toEqual({ total: 6, current: 0 });
    expect(activeIndex()).toBe(0);
    runFrames();
    expect(scrolledTo()).toEqual([scrollFor(0)]);
  });

  test("an edit that keeps the number of matches keeps the active match and scrolls nothing", async () => {
    session.setQuery("a");
    session.step(1);
    session.step(1);
    runFrames();
    scrollBy().mockClear();
    editor.commands.insertContentAt(1, "x");
    await Promise.resolve();
    expect(lastReport()).toEqual({ total: 5, current: 2 });
    runFrames();
    expect(scrolledTo()).toEqual([]);
  });

  test("after stopping it neither follows the editor nor scrolls", async () => {
    session.setQuery("a");
    const count = reports.length;
    session.stop();
    editor.commands.insertContentAt(1, "a");
    await Promise.resolve();
    expect(reports).toHaveLength(count);
    expect(frames.size).toBe(0);
  });

  test("a match that cannot be measured is not scrolled to", () => {
    session.setQuery("a");
    editor.view.coordsAtPos.mockImplementation(() => {
      throw new RangeError("no position");
    });
    expect(() => centreMatch(editor, 0)).not.toThrow();
    expect(scrolledTo()).toEqual([]);
  });
});
