// Nodes are never changed in place: a top-level block that an edit did not
// touch is the same object in the next document. Its JSON text is kept and
// reused, so saving a large space serialises only the edited blocks.
/** @type {WeakMap<import("@tiptap/pm/model").Node, { text: string, wide: boolean }>} */
const blockTexts = new WeakMap();

/** About how many characters each piece of a document's text holds. */
export const PIECE_LENGTH = 256 * 1024;

// A text with any character past Latin-1 takes two bytes a character in the
// script engine and costs several times as much to hand to the host: a piece
// holding one is cut at half the length.
const PAST_LATIN_1 = /[^\u0000-\u00ff]/;

function blockText(block) {
  let entry = blockTexts.get(block);
  if (entry === undefined) {
    const text = JSON.stringify(block.toJSON());
    entry = { text, wide: PAST_LATIN_1.test(text) };
    blockTexts.set(block, entry);
  }
  return entry;
}

/**
 * Whole top-level blocks are gathered until a piece holds `pieceLength`
 * characters (half as many in a wide piece); the first piece opens the
 * document and the last closes it.
 */
function* pieces(doc, pieceLength) {
  if (doc.childCount === 0) {
    yield JSON.stringify(doc.toJSON());
    return;
  }
  let opening = `{"type":${JSON.stringify(doc.type.name)},"content":[`;
  let group = [];
  let length = 0;
  let wide = false;
  for (let index = 0; index < doc.childCount; index++) {
    const block = blockText(doc.child(index));
    group.push(block.text);
    length += block.text.length;
    wide ||= block.wide;
    const full = length >= (wide ? pieceLength / 2 : pieceLength);
    if (full && index < doc.childCount - 1) {
      yield opening + group.join(",");
      opening = ",";
      group = [];
      length = 0;
      wide = false;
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
