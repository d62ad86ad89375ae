// Generates a Document JSON of mixed content (headings, formatted paragraphs with links, lists,
// task lists, quotes, code blocks and tables) of about the requested size in bytes.

const paragraph = (content, textAlign = null) => ({
  type: "paragraph",
  attrs: { textAlign },
  content,
});
const text = (value, marks) =>
  marks ? { type: "text", marks, text: value } : { type: "text", text: value };
const link = (href) => ({
  type: "link",
  attrs: {
    href,
    target: "_blank",
    rel: "noopener noreferrer nofollow",
    class: null,
  },
});
const cell = (type, value) => ({
  type,
  attrs: { colspan: 1, rowspan: 1, colwidth: null },
  content: [paragraph([text(value)])],
});
const listItem = (value) => ({
  type: "listItem",
  content: [paragraph([text(value)])],
});

function section(index) {
  const n = String(index);
  return [
    {
      type: "heading",
      attrs: { textAlign: null, level: 2 },
      content: [text(`Section ${n}`)],
    },
    paragraph([
      text(`Plain words for section ${n}, then `),
      text("bold", [{ type: "bold" }]),
      text(", "),
      text("italic", [{ type: "italic" }]),
      text(" and "),
      text("inline code", [{ type: "code" }]),
      text(", a "),
      text("link", [link(`https://example.com/${n}`)]),
      text(" and some more text to make an ordinary line of a note."),
    ]),
    {
      type: "bulletList",
      attrs: { tight: true },
      content: [
        listItem(`first point ${n}`),
        listItem("second point"),
        listItem("third point"),
      ],
    },
    {
      type: "taskList",
      content: [true, false].map((checked) => ({
        type: "taskItem",
        attrs: { checked },
        content: [paragraph([text(checked ? "done task" : "open task")])],
      })),
    },
    {
      type: "blockquote",
      content: [paragraph([text(`A quoted remark number ${n}.`)])],
    },
    {
      type: "codeBlock",
      attrs: { language: "js" },
      content: [text(`function section${n}() {\n  return ${n};\n}`)],
    },
    {
      type: "table",
      content: [
        {
          type: "tableRow",
          content: [cell("tableHeader", "Name"), cell("tableHeader", "Value")],
        },
        {
          type: "tableRow",
          content: [cell("tableCell", `row ${n}`), cell("tableCell", "42")],
        },
      ],
    },
    paragraph([text("A closing paragraph, aligned right.")], "right"),
  ];
}

export function generateDocument(targetBytes) {
  const content = [];
  let size = 30;
  for (let index = 0; size < targetBytes; index++) {
    for (const block of section(index)) {
      content.push(block);
      size += JSON.stringify(block).length + 1;
    }
  }
  return { type: "doc", content };
}
