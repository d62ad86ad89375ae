// What the search panel does with the editor: it searches for the query as typed, steps
// through the matches and keeps its counter in step with the editor's search state.
import { readSearch } from "./in-space-search.js";
import { isBlankQuery } from "./match-finder.js";
import {
  keepCentred,
  scrollBehaviorFor,
} from "../performance/offscreen-blocks.js";

/** The counter's text: nothing for a blank query, else "No results" or "current / total". */
export function counterText(query, total, current) {
  if (isBlankQuery(query)) return "";
  return total === 0 ? "No results" : `${current + 1} / ${total}`;
}

/**
 * Scrolls the window so that match `index` of the editor's current search state sits at its
 * vertical middle.
 * @param {import("@tiptap/core").Editor} editor
 */
export function centreMatch(editor, index) {
  if (editor.isDestroyed) return;
  const match = readSearch(editor.state).matches.at(index);
  if (!match) return;
  let rect;
  try {
    rect = editor.view.coordsAtPos(match.from);
  } catch {
    // A position the view cannot measure at this moment is not scrolled to; the next step or
    // restart scrolls again.
    return;
  }
  const centre = (rect.top + rect.bottom) / 2;
  const top = centre - window.innerHeight / 2;
  window.scrollBy({ top, behavior: scrollBehaviorFor(editor, top, "smooth") });
  keepCentred(editor, match.from);
}

/**
 * Starts searching in `editor` with the empty query. `report({ total, current })` hears the
 * number of matches and the active index after every transaction. Call `stop` when done.
 * @param {import("@tiptap/core").Editor} editor
 * @param {(counts: { total: number, current: number }) => void} report
 */
export function startSearchSession(editor, report) {
  let query = "";
  let total = 0;
  let current = 0;
  let restarting = false;
  let stopped = false;
  const frames = new Set();

  // Each scroll waits for the next frame and then reads the search state of that moment.
  function scrollTo(index) {
    const frame = requestAnimationFrame(() => {
      frames.delete(frame);
      centreMatch(editor, index);
    });
    frames.add(frame);
  }

  function restart() {
    restarting = true;
    try {
      editor.commands.setSearch(query, 0);
    } finally {
      restarting = false;
    }
    total = readSearch(editor.state).matches.length;
    current = 0;
    report({ total, current });
    if (total > 0) scrollTo(0);
  }

  function followTransaction() {
    const { matches, index } = readSearch(editor.state);
    const totalChanged = matches.length !== total;
    total = matches.length;
    current = index;
    report({ total, current });
    // An edit that adds or removes a match starts again at the first one. The search is run
    // once this transaction has been handled to the end.
    if (totalChanged && !restarting) {
      queueMicrotask(() => {
        if (!stopped) restart();
      });
    }
  }

  editor.on("transaction", followTransaction);
  restart();

  return {
    /** Searches for `text` from the first match on. */
    setQuery(text) {
      query = text;
      restart();
    },
    /** Makes the next (+1) or previous (-1) match active, wrapping around at the ends. */
    step(direction) {
      if (total === 0) return;
      const index = (current + direction + total) % total;
      editor.commands.setSearch(query, index);
      scrollTo(index);
    },
    stop() {
      stopped = true;
      editor.off("transaction", followTransaction);
      frames.forEach((frame) => cancelAnimationFrame(frame));
    },
  };
}
