// Nodes are never changed in place: a top-level block that an edit did not
// touch is the same object in the next document. Its JSON text is kept and
// reused, so saving a large space serialises only the edited blocks.
const blockTexts = new WeakMap();

/** About how many characters each piece of a document's text holds. */
export const PIECE_LENGTH = 256 * 1024;

function blockText(block) {
  let text = blockTexts.get(block);
  if (text === undefined) {
    text = JSON.stringify(block.toJSON());
    blockTexts.set(block, text);
  }
  return text;
}

/**
 * Whole top-level blocks are gathered until a piece holds `pieceLength`
 * characters; the first piece opens the document and the last closes it.
 */
function* pieces(doc, pieceLength) {
  if (doc.childCount === 0) {
    yield JSON.stringify(doc.toJSON());
    return;
  }
  let opening = `{"type":${JSON.stringify(doc.type.name)},"content":[`;
  let group = [];
  let length = 0;
  for (let index = 0; index < doc.childCount; index++) {
    const text = blockText(doc.child(index));
    group.push(text);
    length += text.length;
    if (length >= pieceLength && index < doc.childCount - 1) {
      yield opening + group.join(",");
      opening = ",";
      group = [];
      length = 0;
    }
  }
  yield `${opening}${group.join(",")}]}`;
}

/**
 * The compact Document JSON of a document, in pieces that together are the
 * same text as `JSON.stringify(doc.toJSON())` (the top node has neither
 * attributes nor marks). Each piece is made only when it is asked for, so
 * the work of a large document can be spread over several tasks, and the
 * pieces can be gone through again: the document is never changed.
 * @param {import("@tiptap/pm/model").Node} doc
 * @param {number} [pieceLength]
 * @returns {Iterable<string>}
 */
export function documentTextPieces(doc, pieceLength = PIECE_LENGTH) {
  return { [Symbol.iterator]: () => pieces(doc, pieceLength) };
}
