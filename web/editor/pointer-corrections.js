import { TextSelection } from "@tiptap/pm/state";

const LEFT_BUTTON = 0;
const BACK_BUTTON = 3;
const FORWARD_BUTTON = 4;
const CLICK_SLOP_PX = 4;

/**
 * Corrects two pointer behaviours of the web view over the editor: the back and
 * forward mouse buttons never reach the editor, and a click inside a selection
 * (without dragging it) collapses the selection where the click landed.
 * Tracks whether the left button is held so the caret is not chased while the
 * user selects by dragging. Returns a function that removes every listener.
 */
export function attachPointerCorrections(element, editor, pointer) {
  let pendingClick = null;

  const stopHistoryButtons = (event) => {
    if (event.button === BACK_BUTTON || event.button === FORWARD_BUTTON) {
      event.stopImmediatePropagation();
    }
  };

  const rememberClickInsideSelection = (event) => {
    if (event.button !== LEFT_BUTTON) return;
    pendingClick = null;
    const { from, to, empty } = editor.state.selection;
    if (empty) return;
    const hit = editor.view.posAtCoords({
      left: event.clientX,
      top: event.clientY,
    });
    if (hit && hit.pos > from && hit.pos < to) {
      pendingClick = { pos: hit.pos, x: event.clientX, y: event.clientY };
    }
  };

  const holdPointer = (event) => {
    if (event.button === LEFT_BUTTON) pointer.held = true;
  };

  const forgetClick = () => {
    pendingClick = null;
  };

  const collapseOnClick = (event) => {
    if (event.button !== LEFT_BUTTON || !pendingClick) return;
    const click = pendingClick;
    pendingClick = null;
    const moved =
      Math.abs(event.clientX - click.x) > CLICK_SLOP_PX ||
      Math.abs(event.clientY - click.y) > CLICK_SLOP_PX;
    if (!moved) {
      const { state, view } = editor;
      view.dispatch(
        state.tr.setSelection(TextSelection.create(state.doc, click.pos)),
      );
    }
  };

  // A drag that ends outside the editor must release the flag as well, or the
  // caret would stop being followed until the next click inside.
  const releasePointer = () => {
    pointer.held = false;
  };

  const listeners = [
    [element, "mousedown", stopHistoryButtons, true],
    [element, "mousedown", rememberClickInsideSelection, true],
    [element, "mousedown", holdPointer, false],
    [element, "dragstart", forgetClick, false],
    [element, "mouseup", collapseOnClick, false],
    [window, "mouseup", releasePointer, false],
  ];
  for (const [target, type, listener, capture] of listeners) {
    target.addEventListener(type, listener, capture);
  }
  return () => {
    for (const [target, type, listener, capture] of listeners) {
      target.removeEventListener(type, listener, capture);
    }
  };
}
