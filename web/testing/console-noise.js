// Console lines the page tests print on purpose or cannot avoid, kept out of the test output so
// that a new warning stands out. The program itself still prints them.

// The editor's extension set brings in some extensions twice by design (the list kit and the
// program's own list rules); TipTap warns about it each time an editor is made.
const expectedLines = new Set([
  "[tiptap warn]: Duplicate extension names found: ['link', 'listItemBranchingDeleteKeymap', " +
    "'bulletList', 'listItem', 'listKeymap', 'orderedList']. This can lead to issues.",
]);

/**
 * Whether the page tests should show what a test wrote to the console, which may be several
 * lines at once: all of it unless every line is an expected one.
 */
export function shouldShowConsoleOutput(text) {
  const lines = text.split("\n").filter((line) => line.trim() !== "");
  return !lines.every((line) => expectedLines.has(line.trim()));
}
