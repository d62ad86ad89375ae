import {
  scrollBehaviorFor,
  scrollWindowTo,
} from "./performance/offscreen-blocks.js";

// The window scrolls so the caret stays near its vertical middle while the user types.
const CARET_FOLLOW_THRESHOLD_PX = 50;

/** The editor centres its caret this long after it starts. */
export const START_CENTRING_DELAY_MS = 10;

function caretOffsetFromMiddle(editor) {
  const caretTop = editor.view.coordsAtPos(editor.state.selection.from).top;
  return caretTop - window.innerHeight / 2;
}

/**
 * Scrolls the window of `editor` to the steady offset `steady` (a remembered position) once the
 * editor has centred its caret after starting: a timer of the same delay set later runs after
 * the centring's, so the centring does not undo it. Gives the function that calls it off.
 */
export function startAtScrollOffset(editor, steady) {
  const timer = setTimeout(
    () => scrollWindowTo(editor, steady, "auto"),
    START_CENTRING_DELAY_MS,
  );
  return () => clearTimeout(timer);
}

export function centreCaret(editor, behavior) {
  const top = caretOffsetFromMiddle(editor);
  window.scrollBy({ top, behavior: scrollBehaviorFor(editor, top, behavior) });
}

export function followCaret(editor) {
  const offset = caretOffsetFromMiddle(editor);
  if (Math.abs(offset) > CARET_FOLLOW_THRESHOLD_PX) {
    window.scrollBy({
      top: offset,
      behavior: scrollBehaviorFor(editor, offset, "smooth"),
    });
  }
}
