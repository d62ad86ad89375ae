import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { DecorationSet } from "@tiptap/pm/view";
import { findMatches } from "./match-finder.js";
import { updateMatches } from "./match-update.js";
import {
  buildDecorations,
  newDecorationKey,
  patchDecorations,
} from "./match-decorations.js";


export const inSpaceSearchKey = new PluginKey("inSpaceSearch");

/**
 * @typedef {{
 *   query: string,
 *   index: number,
 *   matches: import("./match-finder.js").Match[],
 *   decorations: DecorationSet,
 *   keys: number[],
 * }} SearchState
 * `keys[i]` is the key of the decoration painted for `matches[i]`.
 */

/** @type {SearchState} */
const EMPTY_SEARCH = {
  query: "",
  index: 0,
  matches: [],
  decorations: DecorationSet.empty,
  keys: [],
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
export function normaliseIndex(index, count) {
  return count > 0 ? ((index % count) + count) % count : 0;
}

/**
 * Moves the active look from the previously active match to the new one and paints the
 * matches listed in `fresh` (indices into `next.matches`, not painted yet). `removals` are the
 * decorations of matches that are gone.
 */
function repaint(previous, next, doc, decorations, fresh, removals) {
  const previousActiveKey = previous.keys[previous.index];
  const activeKey = next.keys[next.index];
  const freshKeys = new Set(fresh.map((i) => next.keys[i]));
  const additions = fresh.map((i) => ({
    match: next.matches[i],
    key: next.keys[i],
    active: i === next.index,
  }));
  const repaints = [...removals];
  if (previousActiveKey !== activeKey) {
    const formerIndex = next.keys.indexOf(previousActiveKey);
    if (formerIndex !== -1) {
      const match = next.matches[formerIndex];
      repaints.push({ key: previousActiveKey, ...match });
      additions.push({ match, key: previousActiveKey, active: false });
    }
    if (activeKey !== undefined && !freshKeys.has(activeKey)) {
      const match = next.matches[next.index];
      repaints.push({ key: activeKey, ...match });
      additions.push({ match, key: activeKey, active: true });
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
    return {
      ...next,
      decorations: repaint(previous, next, tr.doc, previous.decorations, [], []),
    };
  }
  const keys = matches.map(() => newDecorationKey());
  return {
    query,
    index,
    matches,
    keys,
    decorations: buildDecorations(tr.doc, matches, keys, index),
  };
}

function stateAfterEdit(previous, tr) {
  const { matches, start, removed, origins, dropped } = updateMatches(
    previous.matches,
    tr,
    previous.query,
  );
  const fresh = [];
  const middleKeys = origins.map((origin, i) => {
    if (origin !== -1) return previous.keys[origin];
    fresh.push(start + i);
    return newDecorationKey();
  });
  const next = {
    query: previous.query,
    index: Math.min(previous.index, Math.max(0, matches.length - 1)),
    matches,
    keys: previous.keys
      .slice(0, start)
      .concat(middleKeys, previous.keys.slice(start + removed)),
  };
  const removals = dropped.map(({ index, from, to }) => ({
    key: previous.keys[index],
    from,
    to,
  }));
  const mapped = previous.decorations.map(tr.mapping, tr.doc);
  return {
    ...next,
    decorations: repaint(previous, next, tr.doc, mapped, fresh, removals),
  };
}

function createSearchPlugin() {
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
      decorations: (state) => readSearch(state).decorations,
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
        ({ tr, state, dispatch }) => {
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
    return [createSearchPlugin()];
  },
});
