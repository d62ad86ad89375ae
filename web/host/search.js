import { invoke } from "./bridge.js";

/**
 * @typedef {{ before: string, match: string, after: string }} SearchSnippet
 * @typedef {{ name: string, mtime: number, matches: number, snippet: SearchSnippet }} SpaceHit
 * @typedef {{ done: number, total: number }} IndexProgress
 * @typedef {{ spaces: SpaceHit[], matchingSpaces: number, indexing: IndexProgress | null }} SearchAnswer
 */

/**
 * The spaces whose text holds `query`, taken literally and ignoring case: most matches first,
 * then newest. `indexing` tells how far the host is while it brings its index up to date.
 * @param {string} query
 * @returns {Promise<SearchAnswer>}
 */
export function searchSpaces(query) {
  return invoke("search_spaces", { query });
}

/** Asks the host to compare its index with the spaces folder and index what changed. */
export function refreshSearchIndex() {
  return invoke("refresh_search_index");
}
