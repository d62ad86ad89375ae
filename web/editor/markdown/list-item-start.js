// Blocks that Markdown lets a list item begin with; a rule is left out, since
// it is written below the item's empty first line and so outside the item.
const ITEM_OPENING_BLOCKS =
  "pre, ul, ol, blockquote, h1, h2, h3, h4, h5, h6, table";

/**
 * Gives every list item that begins with another block an empty first
 * paragraph, which the document format requires of an item: without it the
 * block would be moved out of the list.
 */
export function openItemsWithParagraph(element) {
  for (const item of element.querySelectorAll("li")) {
    const first = item.firstChild;
    if (
      first?.nodeType === Node.ELEMENT_NODE &&
      first.matches(ITEM_OPENING_BLOCKS)
    ) {
      item.insertBefore(item.ownerDocument.createElement("p"), first);
    }
  }
}
