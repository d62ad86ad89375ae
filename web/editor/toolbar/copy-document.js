/** @typedef {import("@tiptap/core").Editor} Editor */

/** The text each copy format puts on the clipboard, and what a failure logs. */
const COPY_FORMATS = {
  html: {
    text: (/** @type {Editor | undefined} */ editor) => editor?.getHTML() ?? "",
    failure: "Failed to copy HTML to clipboard:",
  },
  json: {
    text: (/** @type {Editor | undefined} */ editor) =>
      editor ? JSON.stringify(editor.getJSON()) : "",
    failure: "Failed to copy JSON to clipboard:",
  },
  markdown: {
    text: (/** @type {Editor | undefined} */ editor) =>
      editor?.storage.markdown.getMarkdown() ?? "",
    failure: "Failed to copy Markdown to clipboard:",
  },
  text: {
    text: (/** @type {Editor | undefined} */ editor) => editor?.getText() ?? "",
    failure: "Failed to copy raw text to clipboard:",
  },
};

/** @typedef {keyof typeof COPY_FORMATS} CopyFormat */

/**
 * Puts the whole document on the clipboard in `format`. A failure is logged
 * only: copying runs in the background of the user's click.
 * @param {Editor | undefined} editor
 * @param {CopyFormat} format
 * @param {Pick<Clipboard, "writeText">} clipboard
 */
export async function copyDocument(editor, format, clipboard) {
  const { text, failure } = COPY_FORMATS[format];
  try {
    await clipboard.writeText(text(editor));
  } catch (error) {
    console.error(failure, error);
  }
}
