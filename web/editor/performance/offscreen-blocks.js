// Large documents: only the top-level blocks on and near the window are drawn; every other one
// is an empty placeholder of the block's height, so opening a space and laying out the page
// after a key cost what the window shows and not what the document holds. README.md beside this
// file tells how the parts fit together.
import { Extension } from "@tiptap/core";
import { BlockHeights } from "./block-heights.js";
import { offscreenNodeViews } from "./block-views.js";
import { drawnBlocks } from "./drawn-blocks.js";
import { MIN_BLOCKS, readOffscreenBlocks } from "./offscreen-state.js";
import {
  createOffscreenBlocksPlugin,
  pinnedPositions,
} from "./offscreen-plugin.js";
import { PLACEHOLDER_CLASS } from "./placeholder-runs.js";
import { extendNodeViews } from "./prosemirror-internals.js";
import { ScrollTarget } from "./scroll-target.js";
import { blockLayout, toSteadyOffset } from "./steady-offset.js";
import {
  initialRange,
  isFarJump,
  REST_DELAY_MS,
  windowOffsetOf,
} from "./window-follower.js";

export { MIN_BLOCKS, PLACEHOLDER_CLASS, REST_DELAY_MS };

/**
 * @typedef {object} OffscreenBlocksStorage
 * @property {BlockHeights} heights
 * @property {ScrollTarget} scrollTarget
 * @property {WeakMap<ProseMirrorNode, Range>} initialRanges
 * @property {(doc: ProseMirrorNode, view?: EditorView) => Range} [initialRangeOf] the range first
 *   drawn in `doc`, there once the editor is being created
 */
/** @typedef {import("@tiptap/pm/model").Node} ProseMirrorNode */
/** @typedef {import("@tiptap/pm/view").EditorView} EditorView */
/** @typedef {import("./offscreen-state.js").Range} Range */

/**
 * How to scroll the window of `editor` by `distance` pixels when asked for `behavior`: at once
 * for a jump of more than a few window heights over placeholders, since an animation across them
 * would not land where it aimed (the blocks it passes change height as they are drawn), else as
 * asked.
 */
export function scrollBehaviorFor(editor, distance, behavior) {
  const blocks = readOffscreenBlocks(editor.state);
  return blocks?.active && isFarJump(distance) ? "instant" : behavior;
}

/**
 * The window offset `top` of `editor` as a steady offset, the same for the same text at the
 * window's top on every visit: in a document drawn whole, `top` itself.
 */
export function steadyScrollOffset(editor, top) {
  if (!readOffscreenBlocks(editor.state)?.active) return top;
  const layout = blockLayout(
    editor.view,
    editor.storage.offscreenBlocks.heights,
  );
  return layout ? toSteadyOffset(layout, top) : top;
}

/**
 * Scrolls the window of `editor` to the steady offset `steady`, as `behavior` asks or at once for
 * a far jump, and, in a document drawn in part, back to it once the blocks around it are drawn.
 */
export function scrollWindowTo(editor, steady, behavior) {
  if (!readOffscreenBlocks(editor.state)?.active) {
    window.scrollTo({ top: steady, behavior });
    return;
  }
  const { heights, scrollTarget } = editor.storage.offscreenBlocks;
  const top = windowOffsetOf(editor.view, heights, steady);
  window.scrollTo({
    top,
    behavior: scrollBehaviorFor(editor, top - window.scrollY, behavior),
  });
  scrollTarget.set(() => windowOffsetOf(editor.view, heights, steady));
}

/**
 * Keeps document position `pos` of `editor`, just scrolled to the window's middle, there while
 * the blocks around it are drawn (in a document drawn whole, nothing moves, so nothing is done).
 */
export function keepCentred(editor, pos) {
  if (!readOffscreenBlocks(editor.state)?.active) return;
  editor.storage.offscreenBlocks.scrollTarget.set(() => {
    if (editor.isDestroyed || pos > editor.state.doc.content.size) {
      return window.scrollY;
    }
    const { top, bottom } = editor.view.coordsAtPos(pos);
    return window.scrollY + (top + bottom) / 2 - window.innerHeight / 2;
  });
}

/**
 * Draws only the top-level blocks near the window in documents of at least `MIN_BLOCKS`
 * blocks; the others are placeholders of class `offscreen-block` with the block's height.
 */
export const OffscreenBlocks = Extension.create({
  name: "offscreenBlocks",

  /** @returns {OffscreenBlocksStorage} */
  addStorage() {
    return {
      heights: new BlockHeights(),
      scrollTarget: new ScrollTarget(),
      initialRanges: new WeakMap(),
    };
  },

  onBeforeCreate() {
    const { editor, storage } = this;
    const { heights, initialRanges } = storage;
    storage.initialRangeOf = (doc, view) => {
      if (!initialRanges.has(doc)) {
        initialRanges.set(doc, initialRange(doc, heights, view));
      }
      return initialRanges.get(doc);
    };
    // Until the plugins are installed, the editor's first view draws what the plugin's first
    // state will draw.
    const firstStates = new WeakMap();
    const firstStateOf = (view) => {
      const { doc } = view.state;
      if (doc.childCount < MIN_BLOCKS) return { active: false };
      const range = storage.initialRangeOf(doc, view);
      const drawn = drawnBlocks(doc, range, pinnedPositions(view.state));
      const starts = new Set(drawn.map(({ start }) => start));
      return { active: true, draws: (pos) => starts.has(pos) };
    };
    const stateOf = (view) => {
      const blocks = readOffscreenBlocks(view.state);
      if (blocks) return blocks;
      if (!firstStates.has(view.state)) {
        firstStates.set(view.state, firstStateOf(view));
      }
      return firstStates.get(view.state);
    };
    extendNodeViews(editor, (ownViews) =>
      offscreenNodeViews(
        editor.extensionManager.schema,
        ownViews,
        heights,
        stateOf,
      ),
    );
  },

  addProseMirrorPlugins() {
    const { heights, scrollTarget } = this.storage;
    return [
      createOffscreenBlocksPlugin(heights, scrollTarget, (doc) =>
        this.storage.initialRangeOf(doc),
      ),
    ];
  },
});
