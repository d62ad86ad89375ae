// Nodes are never changed in place: a top-level block that an edit did not
// touch is the same object in the next document. Its JSON text is kept and
// reused, so saving a large space serialises only the edited blocks.
const blockTexts = new WeakMap();

function blockText(block) {
  let text = blockTexts.get(block);
  if (text === undefined) {
    text = JSON.stringify(block.toJSON());
    blockTexts.set(block, text);
  }
  return text;
}

/**
 * The compact Document JSON of a document: the same text as
 * `JSON.stringify(doc.toJSON())`, the top node having neither attributes
 * nor marks.
 */
export function documentText(doc) {
  if (doc.childCount === 0) {
    return JSON.stringify(doc.toJSON());
  }
  const blocks = [];
  doc.forEach((block) => blocks.push(blockText(block)));
  return `{"type":${JSON.stringify(doc.type.name)},"content":[${blocks.join(",")}]}`;
}
