import { getHTMLFromFragment } from "@tiptap/core";
import { Fragment } from "@tiptap/pm/model";
import markdownit from "markdown-it";
import { asWritten, startsWithNextBlock } from "./list-layout.js";

const AUTOLINK = /^[a-zA-Z][a-zA-Z0-9+.-]{1,31}:[^<>\x00-\x20]*$/;
// A run of "#" that ends a heading's line after a blank (or alone) would be
// read as the heading's optional closing sequence.
const HEADING_CLOSING_SEQUENCE = /(^|[ \t])(#+[ \t]*)$/;

const reader = markdownit();

const runIndexes = new WeakMap();
const lastContentIndexes = new WeakMap();

/** How many siblings of the same type directly precede child `index` of `parent`. */
function adjacentRunIndex(parent, index) {
  let indexes = runIndexes.get(parent);
  if (!indexes) {
    indexes = [];
    parent.forEach((child, _, i) => {
      indexes[i] =
        i > 0 && parent.child(i - 1).type === child.type
          ? indexes[i - 1] + 1
          : 0;
    });
    runIndexes.set(parent, indexes);
  }
  return indexes[index];
}

function lastContentIndex(parent, hardBreakType) {
  let last = lastContentIndexes.get(parent);
  if (last === undefined) {
    last = -1;
    parent.forEach((child, _, i) => {
      if (child.type !== hardBreakType) last = i;
    });
    lastContentIndexes.set(parent, last);
  }
  return last;
}

function escapeText(text) {
  return text
    .replace(
      /&(?=#\d{1,7};|#[xX][0-9a-fA-F]{1,6};|[A-Za-z][A-Za-z0-9]{1,31};)/g,
      "&amp;",
    )
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;");
}

function longestRun(text, pattern) {
  return (text.match(pattern) ?? []).reduce(
    (longest, run) => Math.max(longest, run.length),
    0,
  );
}

function codeFence(code) {
  return "`".repeat(Math.max(3, longestRun(code, /`{3,}/g) + 1));
}

function isRegularTable(table) {
  let regular = true;
  table.forEach((row, _, rowIndex) => {
    row.forEach((cell) => {
      const block = cell.firstChild;
      regular &&=
        (cell.type.name === "tableHeader") === (rowIndex === 0) &&
        cell.attrs.colspan === 1 &&
        cell.attrs.rowspan === 1 &&
        cell.childCount === 1 &&
        (block.type.name === "paragraph" || block.type.name === "heading");
    });
  });
  return regular;
}

// The table's HTML stays on one line: an empty line, or one without the
// prefix of the container, would end the HTML block. Its newlines, which only
// code holds, are written as character references, and each code block gets
// the final newline that Markdown input takes off every code block.
function tableHTML(table) {
  return getHTMLFromFragment(Fragment.from(table), table.type.schema)
    .replaceAll("</code></pre>", "\n</code></pre>")
    .replaceAll("\n", "&#10;");
}

function writeTableHTML(state, table, parent) {
  const html = tableHTML(table);
  if (parent.type === table.type.schema.topNodeType) {
    const openingEnd = html.indexOf(">") + 1;
    const closingStart = html.lastIndexOf("</");
    state.write(
      `${html.slice(0, openingEnd)}\n${html.slice(openingEnd, closingStart)}\n${html.slice(closingStart)}`,
    );
  } else {
    state.write(html);
  }
  state.closeBlock(table);
}

function writeTableRow(state, row) {
  state.write("| ");
  row.forEach((cell, _, index) => {
    if (index) state.write(" | ");
    if (cell.firstChild.textContent.trim()) state.renderCell(cell.firstChild);
  });
  state.write(" |");
  state.ensureNewLine();
}

/** The address as Markdown input reads it back, in markdown-it's normalised form. */
function linkDestination(href) {
  return href
    .split('"')
    .map((part) => reader.normalizeLink(part))
    .join('"')
    .replace(/[()"]/g, "\\$&");
}

export const nodes = {
  paragraph(state, node) {
    state.renderInline(node);
    state.closeBlock(node);
  },
  heading(state, node) {
    state.write("#".repeat(node.attrs.level) + " ");
    state.rewriteOutput(
      () => state.renderSingleLine(() => state.renderInline(node, false)),
      (text) => text.replace(HEADING_CLOSING_SEQUENCE, "$1\\$2"),
    );
    state.closeBlock(node);
  },
  blockquote(state, node) {
    state.wrapBlock("> ", null, node, () => state.renderContent(node));
  },
  codeBlock(state, node) {
    const code = node.textContent;
    const fence = codeFence(code);
    state.write(fence + (node.attrs.language ?? "") + "\n");
    if (code) {
      state.text(code, false);
      state.append("\n");
    }
    state.write(fence);
    state.closeBlock(node);
  },
  horizontalRule(state, node) {
    state.write("---");
    state.closeBlock(node);
  },
  bulletList(state, node) {
    state.renderList(asWritten(node), "  ", () => "- ");
  },
  orderedList(state, node, parent, index) {
    const start = node.attrs.start ?? 1;
    const last = start + node.childCount - 1;
    const width = Math.max(String(start).length, String(last).length);
    const delimiter = adjacentRunIndex(parent, index) % 2 ? ") " : ". ";
    state.renderList(
      asWritten(node),
      " ".repeat(width + 2),
      (i) => String(start + i).padStart(width) + delimiter,
    );
  },
  listItem(state, node) {
    const skipsFirst = startsWithNextBlock(node);
    node.forEach((block, _, index) => {
      if (index || !skipsFirst) state.render(block, node, index);
    });
  },
  taskList(state, node) {
    state.renderList(node, "  ", () => "- ");
  },
  taskItem(state, node) {
    state.write(node.attrs.checked ? "[x] " : "[ ] ");
    state.renderContent(node);
  },
  table(state, node, parent) {
    if (!isRegularTable(node)) {
      writeTableHTML(state, node, parent);
      return;
    }
    node.forEach((row, _, index) => {
      writeTableRow(state, row);
      if (index === 0) {
        state.write(`| ${Array(row.childCount).fill("---").join(" | ")} |`);
        state.ensureNewLine();
      }
    });
    state.closeBlock(node);
  },
  hardBreak(state, node, parent, index) {
    if (index >= lastContentIndex(parent, node.type)) return;
    if (state.inSingleLine) {
      state.write("<br>");
    } else {
      state.write("\\\n");
      state.startLine();
    }
  },
  text(state, node) {
    if (state.inAutolink) state.text(node.text, false);
    else state.text(escapeText(node.text));
  },
};

function isShortLink(mark, parent, index) {
  const href = mark.attrs.href ?? "";
  const content = parent.child(index);
  if (!AUTOLINK.test(href) || !content.isText || content.text !== href)
    return false;
  if (content.marks.length !== 1) return false;
  return (
    index === parent.childCount - 1 ||
    !mark.isInSet(parent.child(index + 1).marks)
  );
}

function codeTicks(node, side) {
  const longest = longestRun(node.text ?? "", /`+/g);
  const ticks = "`".repeat(longest + 1);
  if (!longest) return ticks;
  return side === "open" ? ticks + " " : " " + ticks;
}

export const marks = {
  link: {
    open(state, mark, parent, index) {
      state.inAutolink = isShortLink(mark, parent, index);
      return state.inAutolink ? "<" : "[";
    },
    close(state, mark) {
      const short = state.inAutolink;
      state.inAutolink = undefined;
      return short ? ">" : "](" + linkDestination(mark.attrs.href ?? "") + ")";
    },
    mixable: true,
  },
  bold: {
    open: "**",
    close: "**",
    mixable: true,
    expelEnclosingWhitespace: true,
  },
  code: {
    open: (state, mark, parent, index) =>
      codeTicks(parent.child(index), "open"),
    close: (state, mark, parent, index) =>
      codeTicks(parent.child(index - 1), "close"),
    escape: false,
  },
  italic: {
    open: "*",
    close: "*",
    mixable: true,
    expelEnclosingWhitespace: true,
  },
  strike: { open: "~~", close: "~~", expelEnclosingWhitespace: true },
  underline: { open: "<u>", close: "</u>" },
};
