/**
 * Turns a space file's text into the content the editor is created with.
 *
 * Returns `{ content, readable }`: `content` is a document node built with
 * `schema` for a JSON document, a Markdown string for a JSON string or text
 * that is not JSON, and "" (the empty document) otherwise. `readable` is
 * false when the text is JSON that is not a document of the stored format;
 * its content is then the empty document, and the warning the editor gives
 * for invalid content is written to the console.
 */
export function readInitialContent(text, schema) {
  if (text === "") return { content: "", readable: true };
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return { content: text, readable: true };
  }
  if (typeof value === "string") return { content: value, readable: true };
  if (typeof value !== "object" || value === null)
    return { content: "", readable: true };
  try {
    return { content: documentFromJSON(value, schema), readable: true };
  } catch (error) {
    console.warn(
      "[tiptap warn]: Invalid content.",
      "Passed value:",
      value,
      "Error:",
      error,
    );
    return { content: "", readable: false };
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

/**
 * Gives a space file's text to an editor that is being created, and tells
 * whether the text was readable. Call it from the editor's `onBeforeCreate`:
 * the markdown extension has set up its parser by then, and the first
 * document is not built yet, so the file is converted exactly once.
 */
export function applyInitialContent(editor, text) {
  const initial = readInitialContent(text, editor.schema);
  editor.options.content =
    typeof initial.content === "string" && initial.content !== ""
      ? editor.storage.markdown.parser.parse(initial.content)
      : initial.content;
  return initial.readable;
}
