import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { DecorationSet } from "@tiptap/pm/view";
import { findMatches } from "./match-finder.js";
import { EMPTY_MATCH_LIST, MatchList } from "./match-list.js";
import { updateMatches } from "./match-update.js";
import { buildDecorations, patchDecorations } from "./match-decorations.js";
import {
  decorationsToPaint,
  paintsNearScreenOnly,
} from "./visible-decorations.js";
import {
  createVisibleRangePlugin,
  measureVisibleRange,
  visibleRangeKey,
} from "./visible-range.js";
import "./search-match.css";

const inSpaceSearchKey = new PluginKey("inSpaceSearch");

/**
 * @typedef {{
 *   query: string,
 *   index: number,
 *   matches: MatchList,
 *   decorations: DecorationSet,
 * }} SearchState
 */

/** @type {SearchState} */
const EMPTY_SEARCH = {
  query: "",
  index: 0,
  matches: EMPTY_MATCH_LIST,
  decorations: DecorationSet.empty,
};

/**
 * The search state of an editor state.
 * @param {import("@tiptap/pm/state").EditorState} state
 * @returns {SearchState}
 */
export function readSearch(state) {
  return inSpaceSearchKey.getState(state);
}

/** `index` brought into [0, count), counting from the end when negative; 0 without matches. */
function normaliseIndex(index, count) {
  return count > 0 ? ((index % count) + count) % count : 0;
}

/**
 * Moves the active look from the previously active match to the new one and paints the
 * matches listed in `fresh` (indices into `next.matches`, not painted yet). `newIndexOf` leads
 * from an index in `previous.matches` to one in `next.matches` (-1 for a match that is gone);
 * `removals` are the matches that are gone, where their decorations are now.
 */
function repaint(
  previous,
  next,
  doc,
  decorations,
  { newIndexOf, fresh, removals },
) {
  const additions = fresh.map((i) => ({
    match: next.matches.at(i),
    active: i === next.index,
  }));
  const repaints = [...removals];
  const repaintAt = (index, active) => {
    const match = next.matches.at(index);
    repaints.push(match);
    additions.push({ match, active });
  };
  const formerIndex = newIndexOf(previous.index);
  if (formerIndex !== next.index) {
    if (formerIndex !== -1 && previous.matches.length > 0) {
      repaintAt(formerIndex, false);
    }
    if (next.matches.length > 0 && !fresh.includes(next.index)) {
      repaintAt(next.index, true);
    }
  }
  return patchDecorations(decorations, doc, repaints, additions);
}

function stateFromCommand(previous, { query, index, matches }, tr) {
  if (
    !tr.docChanged &&
    query === previous.query &&
    matches === previous.matches
  ) {
    const next = { ...previous, index };
    const decorations = repaint(previous, next, tr.doc, previous.decorations, {
      newIndexOf: (oldIndex) => oldIndex,
      fresh: [],
      removals: [],
    });
    return { ...next, decorations };
  }
  const found = matches instanceof MatchList ? [...matches] : matches;
  return {
    query,
    index,
    matches: MatchList.from(found),
    decorations: buildDecorations(tr.doc, found, index),
  };
}

function stateAfterEdit(previous, tr) {
  const { matches, newIndexOf, fresh, dropped } = updateMatches(
    previous.matches,
    tr,
    previous.query,
  );
  const next = {
    query: previous.query,
    index: Math.min(previous.index, Math.max(0, matches.length - 1)),
    matches,
  };
  const mapped = previous.decorations.map(tr.mapping, tr.doc);
  const decorations = repaint(previous, next, tr.doc, mapped, {
    newIndexOf,
    fresh,
    removals: dropped,
  });
  return { ...next, decorations };
}

function createSearchPlugin() {
  // The view asks for the decorations on every update; they are made again only when the
  // search or the range on screen has changed.
  let painted = { search: null, range: null, decorations: DecorationSet.empty };
  const decorationsOf = (state) => {
    const search = readSearch(state);
    const range = visibleRangeKey.getState(state);
    if (search !== painted.search || range !== painted.range) {
      painted = {
        search,
        range,
        decorations: decorationsToPaint(search, range),
      };
    }
    return painted.decorations;
  };
  return new Plugin({
    key: inSpaceSearchKey,
    state: {
      init: () => EMPTY_SEARCH,
      apply(tr, previous) {
        const command = tr.getMeta(inSpaceSearchKey);
        if (command) return stateFromCommand(previous, command, tr);
        if (tr.docChanged && previous.query !== "") {
          return stateAfterEdit(previous, tr);
        }
        return previous;
      },
    },
    props: {
      decorations: decorationsOf,
    },
    // A large document draws the active match wherever the window is.
    positionsToDraw(state) {
      const search = readSearch(state);
      const match = search.query !== "" && search.matches.at(search.index);
      return match ? [match.from, match.to] : null;
    },
  });
}

/** Finds a query in the open document, highlights every match and marks the active one. */
export const InSpaceSearch = Extension.create({
  name: "inSpaceSearch",

  addCommands() {
    return {
      setSearch:
        (query, index = 0) =>
        ({ tr, state, dispatch, view }) => {
          if (dispatch) {
            const current = readSearch(state);
            // The stored matches always belong to the current document, so a query that is
            // searched again (stepping, restarting) needs no new search.
            const matches =
              !tr.docChanged && current.query === query
                ? current.matches
                : findMatches(tr.doc, query);
            tr.setMeta(inSpaceSearchKey, {
              query,
              index: normaliseIndex(index, matches.length),
              matches,
            });
            // The range on screen is only followed while a search needs it, so it is measured
            // afresh here.
            if (!tr.docChanged && paintsNearScreenOnly(matches.length)) {
              tr.setMeta(visibleRangeKey, measureVisibleRange(view));
            }
          }
          return true;
        },
      clearSearch:
        () =>
        ({ tr, dispatch }) => {
          if (dispatch) {
            tr.setMeta(inSpaceSearchKey, { query: "", index: 0, matches: [] });
          }
          return true;
        },
    };
  },

  addProseMirrorPlugins() {
    return [
      createSearchPlugin(),
      createVisibleRangePlugin((state) =>
        paintsNearScreenOnly(readSearch(state).matches.length),
      ),
    ];
  },
});
