import { Extension } from "@tiptap/core";

// ProseMirror accepts an element this far above the viewport's top as the
// one it keeps in place.
const ANCHOR_TOLERANCE_PX = 20;

/**
 * Where the textblock starts that holds every difference between `before`
 * and `after`, or null when the change reaches beyond one textblock (or
 * there is none).
 */
export function changedTextblockStart(before, after) {
  const start = before.content.findDiffStart(after.content);
  if (start === null) return null;
  const end = before.content.findDiffEnd(after.content);
  const $start = before.resolve(start);
  const $end = before.resolve(Math.max(start, end.a));
  const $newStart = after.resolve(start);
  const $newEnd = after.resolve(Math.max(start, end.b));
  const inOneTextblock =
    $start.parent.isTextblock &&
    $start.sameParent($end) &&
    $newStart.parent.isTextblock &&
    $newStart.sameParent($newEnd);
  return inOneTextblock ? $start.before() : null;
}

function startsBelowViewportTop(view, position) {
  const element = view.nodeDOM(position);
  if (!(element instanceof Element)) return false;
  const viewportTop = Math.max(0, view.dom.getBoundingClientRect().top);
  return (
    element.getBoundingClientRect().top >= viewportTop - ANCHOR_TOLERANCE_PX
  );
}

/**
 * Spares ProseMirror's scroll-position restore where it cannot move the
 * page: for an update that only rewrites one textblock that does not start
 * above the viewport, the element it would keep in place (the first one
 * starting in the viewport) is that block or one above it. In engines without `overflow-anchor` (WebKit) the restore hit-tests
 * rows of the viewport, each test taking time in proportion to the
 * document, so typing in a large document paid for it on every key.
 * ProseMirror skips the restore when the editor's element has an
 * `overflowAnchor` style property, which is set for such an update only,
 * from just before the editor dispatches it until the task ends.
 */
export const VisibleEditScroll = Extension.create({
  name: "visibleEditScroll",

  onBeforeCreate() {
    const { editor } = this;
    editor.on("beforeTransaction", ({ nextState }) => {
      // Transactions can come before the view is mounted.
      const view = editor.editorView;
      if (!view) return;
      const { style } = view.dom;
      delete style.overflowAnchor;
      if ("overflowAnchor" in style) return;
      const start = changedTextblockStart(view.state.doc, nextState.doc);
      if (start !== null && startsBelowViewportTop(view, start)) {
        style.overflowAnchor = "none";
        queueMicrotask(() => delete style.overflowAnchor);
      }
    });
  },
});
