// The document of the welcome space, written on the first run. It is built in the stored
// form of a document: keys in the order type, attrs, content, marks, text; every node with
// all the attributes of its type, defaults included; marks in the order link, bold, code,
// italic, strike, underline.

export const PRODUCT_WEBSITE_URL = "https://vellumar.org/";
export const MARKDOWN_GUIDE_URL = "https://www.markdownguide.org/basic-syntax/";

const bold = { type: "bold" };
const code = { type: "code" };
const italic = { type: "italic" };
const strike = { type: "strike" };
const underline = { type: "underline" };

function link(href) {
  return {
    type: "link",
    attrs: {
      href,
      target: "_blank",
      rel: "noopener noreferrer nofollow",
      class: null,
    },
  };
}

/** A text node; `marks` must already stand in the stored order. */
function text(value, ...marks) {
  return marks.length > 0
    ? { type: "text", marks, text: value }
    : { type: "text", text: value };
}

/** Plain strings stand for unmarked text. */
function inline(parts) {
  return parts.map((part) => (typeof part === "string" ? text(part) : part));
}

const hardBreak = () => ({ type: "hardBreak" });
const horizontalRule = () => ({ type: "horizontalRule" });

function paragraph(...parts) {
  return {
    type: "paragraph",
    attrs: { textAlign: null },
    content: inline(parts),
  };
}

function heading(level, value) {
  return {
    type: "heading",
    attrs: { textAlign: null, level },
    content: [text(value)],
  };
}

/** Each item is the inline content of the item's one paragraph. */
function listItems(items) {
  return items.map((parts) => ({
    type: "listItem",
    content: [paragraph(...parts)],
  }));
}

function bulletList(...items) {
  return {
    type: "bulletList",
    attrs: { tight: true },
    content: listItems(items),
  };
}

function orderedList(...items) {
  return {
    type: "orderedList",
    attrs: { tight: true, start: 1, type: null },
    content: listItems(items),
  };
}

function taskList(...tasks) {
  return {
    type: "taskList",
    content: tasks.map(([checked, value]) => ({
      type: "taskItem",
      attrs: { checked },
      content: [paragraph(value)],
    })),
  };
}

function cell(type, parts) {
  return {
    type,
    attrs: { colspan: 1, rowspan: 1, colwidth: null },
    content: [paragraph(...parts)],
  };
}

/** The first row is made of header cells; each cell is the inline content of its paragraph. */
function table(header, ...rows) {
  const row = (cellType, cells) => ({
    type: "tableRow",
    content: cells.map((parts) => cell(cellType, parts)),
  });
  return {
    type: "table",
    content: [
      row("tableHeader", header),
      ...rows.map((cells) => row("tableCell", cells)),
    ],
  };
}

/** A fresh copy of the welcome space's document, 49 top-level blocks. */
export function createSeedDocument() {
  const website = link(PRODUCT_WEBSITE_URL);
  return {
    type: "doc",
    content: [
      heading(1, "Vellumar"),
      paragraph(
        "It' a ",
        text("simple, powerful Markdown editor", bold),
        ".",
        hardBreak(),
        "It stays out of your way so you can focus on writing, while giving you advanced features when you need them.",
      ),
      paragraph(
        "Everything here is ",
        text("live Markdown", bold),
        " — editable, auto-saved, and exportable.",
      ),
      horizontalRule(),
      heading(2, "Text & Formatting"),
      paragraph("Write naturally with rich formatting:"),
      bulletList(
        [text("Bold text", bold)],
        [text("Italic text", italic)],
        [text("Underlined text", underline)],
        [text("Strikethrough", strike)],
        ["Inline ", text("code", code)],
      ),
      paragraph(
        "Combine styles freely, like ",
        text("bold + italic", bold, italic),
        " or ",
        text("code with **bold**", code),
        ".",
      ),
      paragraph(
        "You can clear all formatting instantly if you want a clean slate.",
      ),
      horizontalRule(),
      heading(2, "Headings & Structure"),
      paragraph("Organize your ideas with headings:"),
      heading(1, "Heading Level 1"),
      heading(2, "Heading Level 2"),
      heading(3, "Heading Level 3"),
      paragraph(
        "Headings and paragraphs support ",
        text("text alignment", bold),
        ", including left and right alignment, making Vellumar perfect for structured notes or presentations.",
      ),
      horizontalRule(),
      heading(2, "Links"),
      paragraph("Vellumar makes links simple and safe:"),
      bulletList(
        [text("Vellumar Website", website)],
        [text("Markdown Guide", link(MARKDOWN_GUIDE_URL))],
      ),
      paragraph(
        "Links work inside formatted text, like ",
        text("bold links", website, bold),
        ", or alongside ",
        text("inline code", code),
        ".",
      ),
      horizontalRule(),
      heading(2, "Lists"),
      heading(3, "Bullet Lists"),
      bulletList(
        ["Quick and clean"],
        ["Nestable"],
        [
          "Supports ",
          text("bold", bold),
          ", ",
          text("italic", italic),
          ", ",
          text("code", code),
          ", and ",
          text("links", website),
        ],
      ),
      heading(3, "Ordered Lists"),
      orderedList(
        ["First step"],
        ["Second step"],
        ["Third step with ", text("formatting", bold)],
      ),
      heading(3, "Task Lists"),
      taskList(
        [true, " Write Markdown"],
        [true, " Check off tasks"],
        [false, " Add more later"],
        [false, " Share your ideas"],
      ),
      horizontalRule(),
      heading(2, "Tables"),
      paragraph("Tables in Vellumar are ", text("fully editable", bold), ":"),
      table(
        [["Feature"], ["Supported"], ["Notes"]],
        [["Bold / Italic"], ["✅"], ["Works inside cells"]],
        [["Inline Code"], ["✅"], [text("code", code), " works too"]],
        [["Links"], ["✅"], [text("Click here", website)]],
        [["Resizable Columns"], ["✅"], ["Drag to resize"]],
        [["Add / Remove Rows"], ["✅"], ["From the toolbar"]],
        [["Add / Remove Cols"], ["✅"], ["From the toolbar"]],
      ),
      paragraph("You can add rows, columns, or delete tables."),
      horizontalRule(),
      heading(2, "Copy & Export"),
      paragraph("Vellumar gives you multiple ways to share your work:"),
      bulletList(
        [text("Markdown", bold), " — portable and readable"],
        [text("HTML", bold), " — ready for web use"],
        [text("JSON", bold), " — document state"],
        [text("Plain Text", bold), " — just the words"],
      ),
      paragraph(
        "Try copying this document in different formats to see Vellumar’s versatility.",
      ),
      horizontalRule(),
      heading(2, "Editing Utilities"),
      paragraph("Vellumar includes smart features that make writing smooth:"),
      bulletList(
        ["Undo / Redo"],
        ["Clear formatting"],
        ["Cursor auto-centering while typing"],
        ["Spellcheck disabled for distraction-free writing"],
      ),
      horizontalRule(),
      heading(2, "Get Started"),
      paragraph(
        "This demo is fully editable — Vellumar adapts to your workflow:",
      ),
      bulletList(
        ["Delete it"],
        ["Rewrite it"],
        ["Take notes, draft documents, or brainstorm ideas"],
      ),
      paragraph(
        "Vellumar is ",
        text("simple enough for anyone, powerful enough for every task", bold),
        ".",
      ),
      paragraph("Feel free to create your own Space now."),
    ],
  };
}

/** The welcome space's file contents: the seed document in its compact stored form. */
export function seedDocumentText() {
  return JSON.stringify(createSeedDocument());
}
