// The large-document plugin's state: whether the document is drawn in part and, when it is, the
// range of positions whose top-level blocks are drawn.
import { PluginKey } from "@tiptap/pm/state";

/** @typedef {{ from: number, to: number }} Range */
/** @typedef {{ active: boolean, range: Range }} OffscreenBlocksState */

export const offscreenBlocksKey = new PluginKey("offscreenBlocks");

/** Documents with fewer top-level blocks than this are drawn whole. */
export const MIN_BLOCKS = 150;

/**
 * @param {import("@tiptap/pm/state").EditorState} state
 * @returns {OffscreenBlocksState | undefined}
 */
export const readOffscreenBlocks = (state) =>
  offscreenBlocksKey.getState(state);

/** A transaction of `view` that draws `range`. */
export const drawRangeTransaction = (view, range) =>
  view.state.tr.setMeta(offscreenBlocksKey, { range });
