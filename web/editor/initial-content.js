import { createDocument } from "@tiptap/core";
import { closeHistory } from "@tiptap/pm/history";

const BYTE_ORDER_MARK = "\uFEFF";

/**
 * Turns a space file's text into the content the editor is created with.
 *
 * Returns `{ content, isDocument }`: `content` is a document node built with
 * `schema` for a JSON document, a Markdown string for a JSON string or text
 * that is not JSON, and "" (the empty document) otherwise. `isDocument` is
 * true only for empty text and Document JSON, the texts whose document the
 * editor writes back without losing anything; any other text is converted
 * or dropped, so the first save would replace it. A byte-order mark before
 * the text is ignored. JSON that is not a document of the stored format
 * gives the empty document and the warning the editor gives for invalid
 * content.
 */
export function readInitialContent(text, schema) {
  if (text === "") return { content: "", isDocument: true };
  const body = text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
  let value;
  try {
    value = JSON.parse(body);
  } catch {
    return { content: body, isDocument: false };
  }
  if (typeof value === "string") return { content: value, isDocument: false };
  if (typeof value !== "object" || value === null)
    return { content: "", isDocument: false };
  try {
    return { content: documentFromJSON(value, schema), isDocument: true };
  } catch (error) {
    console.warn(
      "[tiptap warn]: Invalid content.",
      "Passed value:",
      value,
      "Error:",
      error,
    );
    return { content: "", isDocument: false };
  }
}

function documentFromJSON(value, schema) {
  if (Array.isArray(value)) {
    throw new RangeError("A document is a node object, not an array");
  }
  if (value.type !== schema.topNodeType.name) {
    throw new RangeError(
      `The top node must be of type ${schema.topNodeType.name}`,
    );
  }
  return schema.nodeFromJSON(value);
}

/** The content an editor is given for a space file's text, and `isDocument`. */
function editorContent(editor, text) {
  const { content, isDocument } = readInitialContent(text, editor.schema);
  return {
    content:
      typeof content === "string" && content !== ""
        ? editor.storage.markdown.parser.parse(content)
        : content,
    isDocument,
  };
}

/**
 * Gives a space file's text to an editor that is being created, and tells
 * whether the text was a document the editor writes back as it was read
 * (`isDocument` above). Call it from the editor's `onBeforeCreate`:
 * the markdown extension has set up its parser by then, and the first
 * document is not built yet, so the file is converted exactly once.
 */
export function applyInitialContent(editor, text) {
  const { content, isDocument } = editorContent(editor, text);
  editor.options.content = content;
  return isDocument;
}

/**
 * The transaction that puts a space file's text in place of an editor's
 * document, replacing only the part that differs so that the caret keeps
 * its place in the text around it, and whether the text was a document
 * (`isDocument` above). The transaction is null when nothing differs.
 */
function replacementOf(editor, text) {
  const { content, isDocument } = editorContent(editor, text);
  const next = createDocument(content, editor.schema);
  const { doc, tr } = editor.state;
  const start = doc.content.findDiffStart(next.content);
  if (start === null) {
    return { tr: null, isDocument };
  }
  let { a: endHere, b: endThere } = doc.content.findDiffEnd(next.content);
  // Where a run of the same characters grew or shrank, both ends reach back
  // past the start.
  const overlap = start - Math.min(endHere, endThere);
  if (overlap > 0) {
    endHere += overlap;
    endThere += overlap;
  }
  return {
    tr: tr.replace(start, endHere, next.slice(start, endThere)),
    isDocument,
  };
}

/**
 * Puts a space file's new text in place of an open editor's document, as
 * the editor would have read it at start, and tells whether it was a
 * document (`isDocument` above). Only the part that differs is replaced, so
 * the caret keeps its place in the text around it. The change is not an
 * edit: it reports no update and cannot be undone.
 */
export function replaceContent(editor, text) {
  const { tr, isDocument } = replacementOf(editor, text);
  if (tr !== null) {
    tr.setMeta("addToHistory", false).setMeta("preventUpdate", true);
    editor.view.dispatch(tr);
  }
  return isDocument;
}

/**
 * Puts a space file's text in place of an open editor's document as an
 * edit of its own: it reports an update, as typing does, and one Undo
 * takes it back whole, without any typing just before or after it.
 */
export function restoreContent(editor, text) {
  const { tr } = replacementOf(editor, text);
  if (tr === null) {
    return;
  }
  editor.view.dispatch(closeHistory(tr));
  editor.view.dispatch(closeHistory(editor.state.tr));
}
