// The keyboard and pointer rules of the list overlays (ListOverlay.svelte).

/**
 * Handles a keydown in a list overlay's input: ArrowDown and ArrowUp move the selection by one
 * row, Enter chooses the selected row and Escape closes, each with its default action
 * suppressed; other keys are left to the input.
 * @param {KeyboardEvent} event
 * @param {{ move: (step: number) => void, choose: () => void, close: () => void }} list
 */
export function handleListKeydown(event, { move, choose, close }) {
  switch (event.key) {
    case "ArrowDown":
      move(1);
      break;
    case "ArrowUp":
      move(-1);
      break;
    case "Enter":
      choose();
      break;
    case "Escape":
      close();
      break;
    default:
      return;
  }
  event.preventDefault();
}

/**
 * A click handler for the backdrop that closes only for a click on the backdrop itself, not on
 * the panel or anything in it.
 * @param {() => void} onClose
 */
export function closeOnBackdropClick(onClose) {
  return (/** @type {MouseEvent} */ event) => {
    if (event.target === event.currentTarget) {
      onClose();
    }
  };
}

/**
 * Tells real pointer moves from the mouse events the web view sends when the list scrolls
 * under a resting pointer, which would otherwise snatch the selection from the keyboard.
 * Returns a function of the pointer's position that answers whether the pointer moved since
 * the last position it was given; the first position only sets the start.
 */
export function createPointerMoveCheck() {
  /** @type {{ x: number, y: number } | null} */
  let last = null;
  return (/** @type {number} */ x, /** @type {number} */ y) => {
    const moved = last !== null && (last.x !== x || last.y !== y);
    last = { x, y };
    return moved;
  };
}
