// How lists are laid out in Markdown so that they read back as they are: which
// lists are written loose, and which block stands on an item's first line.

export const LIST_TYPES = new Set(["bulletList", "orderedList", "taskList"]);

/**
 * Whether an item's written blocks can follow one another without an empty
 * line, as a list read back as tight needs: only a list directly follows the
 * block before it.
 */
function fitsTightList(item) {
  const firstWritten = startsWithNextBlock(item) ? 1 : 0;
  let fits = true;
  item.forEach((block, _, index) => {
    fits &&= index <= firstWritten || LIST_TYPES.has(block.type.name);
  });
  return fits;
}

/**
 * Whether an item whose first paragraph is empty is written from its next
 * block on, on the marker's line: an empty first line would end the item and
 * leave the blocks after it outside the list. A rule stays below an empty
 * line, since "- ---" reads as a rule of its own.
 */
export function startsWithNextBlock(item) {
  return (
    item.childCount > 1 &&
    item.firstChild.childCount === 0 &&
    item.child(1).type.name !== "horizontalRule"
  );
}

/** The list as it is written: loose when one of its items cannot be tight. */
export function asWritten(list) {
  let tight = list.attrs.tight;
  list.forEach((item) => {
    tight &&= fitsTightList(item);
  });
  return tight === list.attrs.tight
    ? list
    : list.type.create({ ...list.attrs, tight }, list.content, list.marks);
}
