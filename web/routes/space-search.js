// The search across the text of every space: its shortcut and the texts of its overlay.

/**
 * What a document keydown does to the search overlay: "open", "close" or null. Ctrl+Shift+G
 * opens it (Ctrl+Shift+F belongs to the quick switcher, Ctrl+F to the in-space search); the
 * letter is taken in either case, so Caps Lock does not matter.
 * @param {KeyboardEvent} event
 * @param {{ open: boolean }} context
 * @returns {"open" | "close" | null}
 */
export function spaceSearchKeyAction(event, { open }) {
  if (event.ctrlKey && event.shiftKey && event.key.toLowerCase() === "g") {
    return "open";
  }
  if (event.key === "Escape" && open) {
    return "close";
  }
  return null;
}

/** @param {number} count */
export function matchCountText(count) {
  return count === 1 ? "1 match" : `${count} matches`;
}

/**
 * The line shown while the host indexes spaces, or null when it does not.
 * @param {import("$host/search.js").IndexProgress | null} indexing
 */
export function progressText(indexing) {
  if (!indexing) {
    return null;
  }
  if (indexing.total === 0) {
    return "Indexing spaces ...";
  }
  return `Indexing spaces ... ${indexing.done} of ${indexing.total}`;
}

/**
 * The line under a list that shows only the best of the matching spaces, or null.
 * @param {number} shown
 * @param {number} matching
 */
export function moreSpacesText(shown, matching) {
  return matching > shown
    ? `Showing the ${shown} spaces with the most matches of ${matching}`
    : null;
}
