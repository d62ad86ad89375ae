// Generates a Document JSON of mixed content (headings, formatted paragraphs with links, lists,
// task lists, quotes, code blocks and tables) of about the requested size in bytes, in the
// stored form of a space file.
import {
  alignedP,
  bold,
  bullets,
  code,
  h,
  inlineCode,
  italic,
  li,
  link,
  p,
  quote,
  row,
  storedForm,
  table,
  task,
  tasks,
  td,
  text,
  th,
} from "../../web/testing/document-json.js";

function section(index) {
  const n = String(index);
  return [
    h(2, text(`Section ${n}`)),
    p(
      text(`Plain words for section ${n}, then `),
      text("bold", bold),
      text(", "),
      text("italic", italic),
      text(" and "),
      text("inline code", inlineCode),
      text(", a "),
      text("link", link(`https://example.com/${n}`)),
      text(" and some more text to make an ordinary line of a note."),
    ),
    bullets(
      true,
      li(`first point ${n}`),
      li("second point"),
      li("third point"),
    ),
    tasks(task(true, p(text("done task"))), task(false, p(text("open task")))),
    quote(p(text(`A quoted remark number ${n}.`))),
    code(`function section${n}() {\n  return ${n};\n}`, "js"),
    table(
      row(th(p(text("Name"))), th(p(text("Value")))),
      row(td(p(text(`row ${n}`))), td(p(text("42")))),
    ),
    alignedP("right", text("A closing paragraph, aligned right.")),
  ].map(storedForm);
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
  // Built directly: a spread of this many blocks would overflow the call stack.
  return { type: "doc", content };
}
