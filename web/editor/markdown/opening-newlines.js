/**
 * Drops the newline that begins the text of an element (outside code), as
 * the markdown extension drops the one that follows an element: it is the
 * line end after an opening tag, which HTML shows as nothing, but which
 * would otherwise be read as a blank at the start of the block.
 */
export function dropOpeningNewlines(element) {
  for (const child of element.querySelectorAll("*")) {
    const first = child.firstChild;
    if (first?.nodeType === Node.TEXT_NODE && !child.closest("pre")) {
      first.textContent = first.textContent.replace(/^\n/, "");
    }
  }
}
