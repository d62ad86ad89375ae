// The plugin that holds the drawn range and marks the blocks it draws. The blocks holding the
// selection's ends, the document's first and last blocks, and the positions any other plugin asks
// for (the active search match) are always drawn, so that the caret, the browser's own caret keys
// and every scroll to the selection or a match find real text.
import { Plugin } from "@tiptap/pm/state";
import { DecorationSet } from "@tiptap/pm/view";
import { DRAWN } from "./block-views.js";
import { blockDecorations, drawnBlocks } from "./drawn-blocks.js";
import { MIN_BLOCKS, offscreenBlocksKey } from "./offscreen-state.js";
import { windowFollower } from "./window-follower.js";

/**
 * The positions a state needs drawn whatever the window shows: the selection's ends, the
 * document's two ends, and those each plugin names with its spec's `positionsToDraw(state)`.
 * @param {import("@tiptap/pm/state").EditorState} state
 */
export function pinnedPositions(state) {
  const { anchor, head } = state.selection;
  const points = [0, state.doc.content.size, anchor, head];
  for (const plugin of state.plugins) {
    const asked = plugin.spec.positionsToDraw?.(state);
    if (asked) points.push(...asked);
  }
  return points;
}

function decorationsOf(state, range) {
  return blockDecorations(
    drawnBlocks(state.doc, range, pinnedPositions(state)),
    DRAWN,
  );
}

/**
 * The plugin over the editor's `heights` and scroll `target`; `initialRangeOf(doc)` gives the
 * range first drawn.
 */
export function createOffscreenBlocksPlugin(heights, target, initialRangeOf) {
  const decorated = new WeakMap();
  return new Plugin({
    key: offscreenBlocksKey,
    state: {
      init(_config, { doc }) {
        const active = doc.childCount >= MIN_BLOCKS;
        return {
          active,
          range: active ? initialRangeOf(doc) : { from: 0, to: 0 },
        };
      },
      apply(tr, blocks) {
        const meta = tr.getMeta(offscreenBlocksKey);
        if (meta) return { ...blocks, ...meta };
        if (!tr.docChanged) return blocks;
        return {
          active: blocks.active || tr.doc.childCount >= MIN_BLOCKS,
          range: {
            from: tr.mapping.map(blocks.range.from, -1),
            to: tr.mapping.map(blocks.range.to, 1),
          },
        };
      },
    },
    props: {
      decorations(state) {
        const blocks = offscreenBlocksKey.getState(state);
        if (!blocks.active) return DecorationSet.empty;
        let decorations = decorated.get(state);
        if (!decorations) {
          decorations = decorationsOf(state, blocks.range);
          decorated.set(state, decorations);
        }
        return decorations;
      },
    },
    view: (view) => windowFollower(view, heights, target),
  });
}
