/**
 * What a document keydown does to a history overlay ("History" on a space, "Recently deleted"
 * on the spaces list): "open", "close" or null. Ctrl+Shift+H opens it, the letter taken in
 * either case, so Caps Lock does not matter; Escape closes it while it is open.
 * @param {KeyboardEvent} event
 * @param {{ open: boolean }} context
 * @returns {"open" | "close" | null}
 */
export function historyKeyAction(event, { open }) {
  if (event.ctrlKey && event.shiftKey && event.key.toLowerCase() === "h") {
    return "open";
  }
  if (event.key === "Escape" && open) {
    return "close";
  }
  return null;
}

/**
 * Runs what a document keydown does to a history overlay, suppressing the key's default action
 * when it does anything.
 * @param {KeyboardEvent} event
 * @param {{ open: boolean, show: () => unknown, close: () => void }} overlay
 */
export function handleHistoryKeydown(event, overlay) {
  const action = historyKeyAction(event, { open: overlay.open });
  if (action === null) {
    return;
  }
  event.preventDefault();
  if (action === "open") {
    overlay.show();
  } else {
    overlay.close();
  }
}
