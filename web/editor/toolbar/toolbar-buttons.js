import { copyDocument } from "./copy-document.js";
import { runLinkAction } from "./link-action.js";

/** @typedef {import("@tiptap/core").Editor} Editor */
/** @typedef {import("@tiptap/core").ChainedCommands} ChainedCommands */
/** @typedef {import("./selected-state.js").SelectedState} SelectedState */

/**
 * What a button's action may use.
 * @typedef {{
 *   editor: Editor | undefined,
 *   selected: SelectedState,
 *   dialogs: { prompt: (message: string) => string | null, alert: (message: string) => void },
 *   clipboard: Pick<Clipboard, "writeText">,
 * }} ToolbarContext
 */

/**
 * @typedef {{
 *   title: string,
 *   label: string,
 *   flag?: keyof SelectedState,
 *   run: (context: ToolbarContext) => void,
 * }} ToolbarButton
 */

/**
 * An action that gives the editor back its focus and selection, then runs
 * `apply`; nothing without an editor.
 * @param {(chain: ChainedCommands) => ChainedCommands} apply
 * @returns {ToolbarButton["run"]}
 */
const focusThen =
  (apply) =>
  ({ editor }) => {
    if (editor) {
      apply(editor.chain().focus()).run();
    }
  };

/**
 * @param {import("./copy-document.js").CopyFormat} format
 * @returns {ToolbarButton["run"]}
 */
const copyAs =
  (format) =>
  ({ editor, clipboard }) => {
    copyDocument(editor, format, clipboard);
  };

/** @type {ToolbarButton[]} */
export const TOOLBAR_BUTTONS = [
  {
    title: "Paragraph",
    label: "\u00b6",
    flag: "paragraph",
    run: focusThen((chain) => chain.setParagraph()),
  },
  .../** @type {(1 | 2 | 3)[]} */ ([1, 2, 3]).map((level) => ({
    title: `Heading ${level}`,
    label: `H${level}`,
    flag: /** @type {keyof SelectedState} */ (`heading${level}`),
    run: focusThen((chain) => chain.toggleHeading({ level })),
  })),
  {
    title: "Bold",
    label: "B",
    flag: "bold",
    run: focusThen((chain) => chain.toggleBold()),
  },
  {
    title: "Italic",
    label: "I",
    flag: "italic",
    run: focusThen((chain) => chain.toggleItalic()),
  },
  {
    title: "Underline",
    label: "U",
    flag: "underline",
    run: focusThen((chain) => chain.toggleUnderline()),
  },
  {
    title: "Strikethrough",
    label: "S",
    flag: "strike",
    run: focusThen((chain) => chain.toggleStrike()),
  },
  {
    title: "Code",
    label: "C",
    flag: "code",
    run: focusThen((chain) => chain.toggleCode()),
  },
  {
    title: "Link",
    label: "\u{1f517}",
    flag: "link",
    run: ({ editor, selected, dialogs }) => {
      if (editor) {
        runLinkAction(editor, selected.link, dialogs);
      }
    },
  },
  {
    title: "Bullet List",
    label: "\u2022",
    flag: "bulletList",
    run: focusThen((chain) => chain.toggleBulletList()),
  },
  {
    title: "Ordered List",
    label: "1.",
    flag: "orderedList",
    run: focusThen((chain) => chain.toggleOrderedList()),
  },
  {
    title: "Task List",
    label: "\u2610",
    flag: "taskList",
    run: focusThen((chain) => chain.toggleTaskList()),
  },
  {
    title: "Align Left",
    label: "\u2190",
    flag: "textAlignLeft",
    run: focusThen((chain) => chain.setTextAlign("left")),
  },
  {
    title: "Align Right",
    label: "\u2192",
    flag: "textAlignRight",
    run: focusThen((chain) => chain.setTextAlign("right")),
  },
  {
    title: "Insert Table",
    label: "\u25a1",
    run: focusThen((chain) =>
      chain.insertTable({ rows: 3, cols: 3, withHeaderRow: true }),
    ),
  },
  {
    title: "Add Column Before",
    label: "\u22a3",
    run: focusThen((chain) => chain.addColumnBefore()),
  },
  {
    title: "Add Column After",
    label: "\u22a2",
    run: focusThen((chain) => chain.addColumnAfter()),
  },
  {
    title: "Delete Column",
    label: "\u232b",
    run: focusThen((chain) => chain.deleteColumn()),
  },
  {
    title: "Add Row Before",
    label: "\u22a4",
    run: focusThen((chain) => chain.addRowBefore()),
  },
  {
    title: "Add Row After",
    label: "\u22a5",
    run: focusThen((chain) => chain.addRowAfter()),
  },
  {
    title: "Delete Row",
    label: "\u2326",
    run: focusThen((chain) => chain.deleteRow()),
  },
  {
    title: "Delete Table",
    label: "\u2715",
    run: focusThen((chain) => chain.deleteTable()),
  },
  { title: "Copy as HTML", label: "HTML", run: copyAs("html") },
  { title: "Copy as JSON", label: "JSON", run: copyAs("json") },
  { title: "Copy as Markdown", label: "MD", run: copyAs("markdown") },
  { title: "Copy as Raw Text", label: "TXT", run: copyAs("text") },
  {
    title: "Clear Formatting",
    label: "\u00ac",
    run: focusThen((chain) => chain.clearNodes().unsetAllMarks()),
  },
  {
    title: "Undo",
    label: "\u21b6",
    run: focusThen((chain) => chain.undo()),
  },
  {
    title: "Redo",
    label: "\u21b7",
    run: focusThen((chain) => chain.redo()),
  },
];
