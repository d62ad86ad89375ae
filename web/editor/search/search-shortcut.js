// Ctrl+F opens the in-space search; Ctrl+Shift+F belongs to the quick switcher.
export function isSearchShortcut(event) {
  return event.ctrlKey && !event.shiftKey && event.key === "f";
}
