import markdownit from "markdown-it";

const md = markdownit();

// Written syntax that a delimiter must not be moved across: unescaped, these
// characters always belong to other marks (text escapes them).
const BARRIER = /[\n[\]`*~<>]/;
const ATOMIC_UNITS = ["&lt;", "&gt;", "&amp;", "<u>", "</u>"];

function delimiterFlanks(text, position) {
  const state = new md.inline.State(text, md, {}, []);
  return state.scanDelims(position, true);
}

function atomicLength(text, position) {
  return ATOMIC_UNITS.find((unit) => text.startsWith(unit, position))?.length;
}

/** Length of the written character (escape pair, entity, tag) starting at `position`, or 0 at a barrier. */
function unitAfter(text, position) {
  const atomic = atomicLength(text, position);
  if (atomic) return atomic;
  const char = text[position];
  if (char === "\\") return text[position + 1] === "\n" ? 0 : 2;
  if (BARRIER.test(char)) return 0;
  return /[\uD800-\uDBFF]/.test(char) ? 2 : 1;
}

/** Length of the written character ending at `position`, or 0 at a barrier. */
function unitBefore(text, position) {
  const atomic = ATOMIC_UNITS.find((unit) => text.endsWith(unit, position));
  if (atomic) return atomic.length;
  let backslashes = 0;
  while (text[position - 2 - backslashes] === "\\") backslashes++;
  if (backslashes % 2 === 1) return text[position - 1] === "\n" ? 0 : 2;
  const char = text[position - 1];
  if (BARRIER.test(char)) return 0;
  return /[\uDC00-\uDFFF]/.test(char) ? 2 : 1;
}

function moveOpening(text, span) {
  const size = span.delimiter.length;
  while (
    span.start + size < span.end &&
    !delimiterFlanks(text, span.start).can_open
  ) {
    const unit = unitAfter(text, span.start + size);
    if (!unit || span.start + size + unit > span.end) break;
    const content = text.slice(span.start + size, span.start + size + unit);
    text =
      text.slice(0, span.start) +
      content +
      span.delimiter +
      text.slice(span.start + size + unit);
    span.start += unit;
  }
  return text;
}

function moveClosing(text, span) {
  const size = span.delimiter.length;
  while (
    span.end > span.start + size &&
    !delimiterFlanks(text, span.end).can_close
  ) {
    const unit = unitBefore(text, span.end);
    if (!unit || span.end - unit < span.start + size) break;
    const content = text.slice(span.end - unit, span.end);
    text =
      text.slice(0, span.end - unit) +
      span.delimiter +
      content +
      text.slice(span.end + size);
    span.end -= unit;
  }
  return text;
}

function dropDelimiters(text, span, others) {
  const size = span.delimiter.length;
  const shift = (position) =>
    position -
    (position > span.start ? size : 0) -
    (position > span.end ? size : 0);
  for (const other of others) {
    other.start = shift(other.start);
    other.end = shift(other.end);
  }
  return (
    text.slice(0, span.start) +
    text.slice(span.start + size, span.end) +
    text.slice(span.end + size)
  );
}

/**
 * Moves the delimiters of emphasis spans inward until CommonMark lets them
 * open and close where they stand, and drops those of spans left empty.
 * `spans` hold `delimiter`, `start` and `end` offsets into `text`, in the
 * order the spans closed (inner spans first).
 */
export function settleEmphasis(text, spans) {
  spans.forEach((span, index) => {
    text = moveOpening(text, span);
    text = moveClosing(text, span);
    if (span.end === span.start + span.delimiter.length) {
      text = dropDelimiters(text, span, spans.slice(index + 1));
    }
  });
  return text;
}
