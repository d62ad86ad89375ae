import { searchSpaces } from "$host";
import { isBlankQuery } from "$editor";
import { moveSelection } from "./quick-switcher.js";

/** While the host indexes, the query is asked again this often to show the progress. */
export const INDEXING_POLL_MS = 250;
/**
 * Rows shown at once for a new answer, more than the list's window holds; the others follow
 * once those are painted, so the first results do not wait for all of them.
 */
export const FIRST_ROWS = 12;

/** The overlay's query and the host's latest answer to it. */
export class SpaceSearchResults {
  query = $state("");
  /** @type {import("$host/search.js").SpaceHit[]} */
  spaces = $state.raw([]);
  matchingSpaces = $state(0);
  /** @type {import("$host/search.js").IndexProgress | null} */
  indexing = $state.raw(null);
  /** Whether the host has answered the current query. */
  answered = $state(false);
  /** The index of the selected space; each new answer selects the first. */
  selected = $state(0);
  /** How many of the spaces are shown as rows. */
  shownRows = $state(0);

  #asked = 0;
  /** @type {ReturnType<typeof setTimeout> | undefined} */
  #pollTimer;
  /** @type {number | undefined} */
  #rowsFrame;

  /** @param {string} query */
  setQuery(query) {
    this.query = query;
    this.answered = false;
    this.#ask();
  }

  stop() {
    this.#asked += 1;
    clearTimeout(this.#pollTimer);
    cancelAnimationFrame(this.#rowsFrame);
  }

  // Answers can overlap; only the answer to the newest question is shown.
  async #ask() {
    clearTimeout(this.#pollTimer);
    const asked = ++this.#asked;
    const query = this.query;
    let answer;
    try {
      answer = await searchSpaces(query);
    } catch (error) {
      if (asked === this.#asked) {
        console.error("Error searching spaces:", error);
        this.#show({ spaces: [], matchingSpaces: 0, indexing: null });
      }
      return;
    }
    if (asked !== this.#asked) {
      return;
    }
    this.#show(isBlankQuery(query) ? { ...answer, spaces: [] } : answer);
    if (answer.indexing) {
      this.#pollTimer = setTimeout(() => this.#ask(), INDEXING_POLL_MS);
    }
  }

  /** @param {import("$host/search.js").SearchAnswer} answer */
  #show(answer) {
    this.spaces = answer.spaces;
    this.matchingSpaces = answer.matchingSpaces;
    this.indexing = answer.indexing;
    this.answered = true;
    this.selected = 0;
    this.shownRows = Math.min(FIRST_ROWS, answer.spaces.length);
    // The frame that paints the first rows comes first; the others are added in the one after.
    cancelAnimationFrame(this.#rowsFrame);
    this.#rowsFrame = requestAnimationFrame(() => {
      this.#rowsFrame = requestAnimationFrame(() => {
        this.shownRows = this.spaces.length;
      });
    });
  }

  /** Moves the selection by `step` spaces, held within the list. */
  move(step) {
    this.selected = moveSelection(this.selected, step, this.spaces.length);
  }
}
