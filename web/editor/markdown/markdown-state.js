import { MarkdownSerializerState } from "prosemirror-markdown";
import { settleEmphasis } from "./emphasis.js";

const WORD_CHARACTER = /[\p{L}\p{N}_]/u;

function escapeSyntax(text) {
  return text.replace(/[`*\\~[\]_]/g, (char, index) =>
    char === "_" &&
    WORD_CHARACTER.test(text[index - 1] ?? "") &&
    WORD_CHARACTER.test(text[index + 1] ?? "")
      ? char
      : "\\" + char,
  );
}

function escapeBlockStart(text) {
  return text
    .replace(/^(\+(?=\s|$)|-)/, "\\$&")
    .replace(/^(\s*)(#{1,6})(\s|$)/, "$1\\$2$3")
    .replace(/^(\s*\d+)([.)])(\s|$)/, "$1\\$2$3");
}

/** Block-start escapes plus "=", which could underline the lines above into a heading. */
function escapeLineStart(text) {
  return escapeBlockStart(text).replace(/^=/, "\\=");
}

// Four blanks or a tab at the start of a line would read back as indented
// code, so the first blank is written as a character reference, which reads
// back as the same blank.
function blanksAsText(blanks) {
  if (blanks.length < 4 && !blanks.includes("\t")) return blanks;
  return (blanks[0] === "\t" ? "&#9;" : "&#32;") + blanks.slice(1);
}

/**
 * Serializer state that collects its output in parts instead of one growing
 * string: reading the end of a long concatenated string makes V8 copy all of
 * it, which turned large blocks quadratic.
 */
export class MarkdownState extends MarkdownSerializerState {
  constructor(nodes, marks, options) {
    // @ts-expect-error the state's constructor is left out of prosemirror-markdown's types
    super(nodes, marks, options);
    this.parts = [];
    this.length = 0;
    this.tail = "";
    this.inSingleLine = false;
    this.afterHardBreak = false;
    // Emphasis spans of the inline content being rendered; `closedSpans` is
    // null outside inline content.
    this.segmentStart = 0;
    this.openSpans = [];
    this.closedSpans = null;
    this.pendingSpan = null;
  }

  append(text) {
    if (!text) return;
    this.parts.push(text);
    this.length += text.length;
    this.tail = (this.tail + text.slice(-2)).slice(-2);
  }

  /** Replaces everything written since part `from` by `text`. */
  replaceFrom(from, text) {
    for (const part of this.parts.splice(from)) this.length -= part.length;
    this.tail = this.parts.slice(-2).join("").slice(-2);
    this.append(text);
  }

  result() {
    return this.parts.join("");
  }

  atBlank() {
    return this.length === 0 || this.tail.endsWith("\n");
  }

  ensureNewLine() {
    if (!this.atBlank()) this.append("\n");
  }

  flushClose(size = 2) {
    if (!this.closed) return;
    if (!this.atBlank()) this.append("\n");
    const emptyLine = this.delim.replace(/\s+$/, "") + "\n";
    for (let i = 1; i < size; i++) this.append(emptyLine);
    this.closed = null;
  }

  write(content) {
    this.flushClose();
    if (this.delim && this.atBlank()) this.append(this.delim);
    if (content) this.append(content);
  }

  text(text, escape = true) {
    const afterHardBreak = this.afterHardBreak;
    this.afterHardBreak = false;
    const lines = text.split("\n");
    lines.forEach((line, index) => {
      this.write();
      if (!escape && line[0] === "[" && /(^|[^\\])!$/.test(this.tail)) {
        this.replaceFrom(
          this.parts.length - 1,
          this.parts.at(-1).slice(0, -1) + "\\!",
        );
      }
      this.recordDelimiter();
      if (!escape) this.append(line);
      else if (afterHardBreak && index === 0)
        this.append(this.lineStart(line, escapeLineStart));
      else if (this.atBlockStart && index === 0)
        this.append(this.lineStart(line, escapeBlockStart));
      else this.append(this.esc(line, this.atBlockStart));
      if (index !== lines.length - 1) this.append("\n");
    });
  }

  /**
   * The text that begins a line, its leading blanks kept and the block-start
   * escapes applied after them, where block syntax would begin.
   */
  lineStart(line, escapeStart) {
    const blanks = /^[ \t]*/.exec(line)[0];
    const text = escapeStart(escapeSyntax(line.slice(blanks.length)));
    return (this.inSingleLine ? blanks : blanksAsText(blanks)) + text;
  }

  /** Marks the start of a line inside a textblock, whose text must not read as block syntax. */
  startLine() {
    this.afterHardBreak = true;
  }

  esc(text, startOfLine = false) {
    const escaped = escapeSyntax(text);
    return startOfLine ? escapeBlockStart(escaped) : escaped;
  }

  markString(mark, open, parent, index) {
    const info = this.getMark(mark.type.name);
    if (info.expelEnclosingWhitespace && this.closedSpans) {
      this.pendingSpan = { open, delimiter: info.open };
    }
    return super.markString(mark, open, parent, index);
  }

  recordDelimiter() {
    const pending = this.pendingSpan;
    if (!pending) return;
    this.pendingSpan = null;
    const position = this.length - this.segmentStart;
    if (pending.open) {
      this.openSpans.push({ delimiter: pending.delimiter, start: position });
    } else {
      this.closedSpans.push({ ...this.openSpans.pop(), end: position });
    }
  }

  renderInline(parent, fromBlockStart = true) {
    const firstPart = this.parts.length;
    this.segmentStart = this.length;
    this.closedSpans = [];
    super.renderInline(parent, fromBlockStart);
    const spans = this.closedSpans;
    this.closedSpans = null;
    this.openSpans = [];
    if (spans.length) {
      this.replaceFrom(
        firstPart,
        settleEmphasis(this.parts.slice(firstPart).join(""), spans),
      );
    }
  }

  /** Runs `render` for content that must stay on one line, where hard breaks become `br` elements. */
  renderSingleLine(render) {
    this.inSingleLine = true;
    render();
    this.inSingleLine = false;
  }

  /** Runs `render`, then replaces what it wrote by `rewrite` of it. */
  rewriteOutput(render, rewrite) {
    const firstPart = this.parts.length;
    render();
    this.replaceFrom(firstPart, rewrite(this.parts.slice(firstPart).join("")));
  }

  /** Renders the inline content of a table cell's block, with "|" escaped. */
  renderCell(block) {
    this.rewriteOutput(
      () => this.renderSingleLine(() => this.renderInline(block)),
      (text) => text.replace(/\|/g, "\\|"),
    );
  }
}
