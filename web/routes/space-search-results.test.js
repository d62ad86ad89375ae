// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import {
  FIRST_ROWS,
  INDEXING_POLL_MS,
  SpaceSearchResults,
} from "./space-search-results.svelte.js";
import { SpaceSearchControl } from "./space-search-control.svelte.js";

/** @param {string} name @param {number} matches */
function hit(name, matches) {
  return {
    name,
    mtime: 0,
    matches,
    snippet: { before: "", match: "otter", after: "" },
  };
}

/** Lets the fake host's answers and everything waiting on them run. */
async function settled() {
  await vi.advanceTimersByTimeAsync(0);
}

let host;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  host?.restore();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("SpaceSearchResults", () => {
  it("shows only the answer to the newest query", async () => {
    const answers = {};
    host = useFakeHost({
      search_spaces: ({ query }) =>
        new Promise((resolve) => (answers[query] = resolve)),
    });
    const results = new SpaceSearchResults();
    results.setQuery("ott");
    results.setQuery("otter");
    answers.otter({
      spaces: [hit("New", 1)],
      matchingSpaces: 1,
      indexing: null,
    });
    await settled();
    answers.ott({ spaces: [hit("Old", 1)], matchingSpaces: 1, indexing: null });
    await settled();
    expect(results.spaces.map((space) => space.name)).toEqual(["New"]);
    expect(results.answered).toBe(true);
  });

  it("shows no spaces for a blank query but still the progress", async () => {
    host = useFakeHost({
      search_spaces: () => ({
        spaces: [hit("Any", 1)],
        matchingSpaces: 1,
        indexing: { done: 1, total: 5 },
      }),
    });
    const results = new SpaceSearchResults();
    results.setQuery("   ");
    await settled();
    expect(results.spaces).toEqual([]);
    expect(results.indexing).toEqual({ done: 1, total: 5 });
    results.stop();
  });

  it("asks again while the host indexes, and stops once it is done", async () => {
    const progress = [{ done: 0, total: 300 }, { done: 100, total: 300 }, null];
    host = useFakeHost({
      search_spaces: () => {
        const indexing = progress.shift() ?? null;
        return { spaces: [hit("Notes", 1)], matchingSpaces: 1, indexing };
      },
    });
    const results = new SpaceSearchResults();
    results.setQuery("otter");
    await settled();
    expect(results.indexing).toEqual({ done: 0, total: 300 });
    await vi.advanceTimersByTimeAsync(INDEXING_POLL_MS);
    expect(results.indexing).toEqual({ done: 100, total: 300 });
    await vi.advanceTimersByTimeAsync(INDEXING_POLL_MS);
    expect(results.indexing).toBe(null);
    await vi.advanceTimersByTimeAsync(INDEXING_POLL_MS * 4);
    expect(host.calls).toHaveLength(3);
  });

  it("shows nothing and logs when the host fails", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    host = useFakeHost({
      search_spaces: () => {
        throw new Error("index gone");
      },
    });
    const results = new SpaceSearchResults();
    results.setQuery("otter");
    await settled();
    expect(results.spaces).toEqual([]);
    expect(logged).toHaveBeenCalledWith(
      "Error searching spaces:",
      expect.any(Error),
    );
  });

  it("selects the first space of each answer and keeps the selection in the list", async () => {
    host = useFakeHost({
      search_spaces: () => ({
        spaces: [hit("A", 3), hit("B", 2), hit("C", 1)],
        matchingSpaces: 3,
        indexing: null,
      }),
    });
    const results = new SpaceSearchResults();
    results.setQuery("otter");
    await settled();
    results.move(1);
    results.move(1);
    results.move(1);
    expect(results.selected).toBe(2);
    results.setQuery("otters");
    await settled();
    expect(results.selected).toBe(0);
    results.move(-1);
    expect(results.selected).toBe(0);
  });

  it("shows the first rows of a long answer at once and the others after they are painted", async () => {
    const many = Array.from({ length: 40 }, (_, i) => hit(`Space ${i}`, 1));
    host = useFakeHost({
      search_spaces: () => ({
        spaces: many,
        matchingSpaces: 40,
        indexing: null,
      }),
    });
    const results = new SpaceSearchResults();
    results.setQuery("otter");
    await settled();
    expect(results.shownRows).toBe(FIRST_ROWS);
    vi.advanceTimersToNextFrame();
    expect(results.shownRows).toBe(FIRST_ROWS);
    vi.advanceTimersToNextFrame();
    expect(results.shownRows).toBe(40);
  });
});

describe("SpaceSearchControl", () => {
  it("refreshes the index each time it opens, and not while open", async () => {
    host = useFakeHost({ refresh_search_index: () => null });
    const control = new SpaceSearchControl();
    control.show();
    control.show();
    control.close();
    control.show();
    await settled();
    expect(host.calls.map((call) => call.op)).toEqual([
      "refresh_search_index",
      "refresh_search_index",
    ]);
  });

  it("opens on Ctrl+Shift+G and closes on Escape, suppressing their default", () => {
    host = useFakeHost({ refresh_search_index: () => null });
    const control = new SpaceSearchControl();
    const open = new KeyboardEvent("keydown", {
      key: "G",
      ctrlKey: true,
      shiftKey: true,
      cancelable: true,
    });
    control.handleKeydown(open);
    expect(control.open).toBe(true);
    expect(open.defaultPrevented).toBe(true);
    const escape = new KeyboardEvent("keydown", {
      key: "Escape",
      cancelable: true,
    });
    control.handleKeydown(escape);
    expect(control.open).toBe(false);
    expect(escape.defaultPrevented).toBe(true);
  });
});
