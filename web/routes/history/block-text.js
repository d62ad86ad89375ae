// The plain text of a space by blocks: what its history compares.

const INLINE_TYPES = new Set(["text", "hardBreak"]);
const BYTE_ORDER_MARK = "\uFEFF";

/** @param {any} node */
function typeName(node) {
  return typeof node?.type === "string" ? node.type : node?.type?.name;
}

/**
 * The children of a document node, given as stored JSON or as an editor's node.
 * @param {any} node
 * @returns {any[]}
 */
function childrenOf(node) {
  if (Array.isArray(node.content)) {
    return node.content;
  }
  return Array.isArray(node.content?.content) ? node.content.content : [];
}

/** @param {any} node */
function inlineText(node) {
  if (typeName(node) === "hardBreak") {
    return "\n";
  }
  return typeof node.text === "string" ? node.text : "";
}

/**
 * The text of each block that holds text (paragraph, heading, code block, and those inside lists,
 * quotes and tables), in document order. The document may be stored JSON or an editor's node; a
 * block with no content (an empty paragraph, a rule) gives "".
 * @param {any} doc
 * @returns {string[]}
 */
export function documentBlocks(doc) {
  /** @type {string[]} */
  const blocks = [];
  /** @param {any} node */
  const visit = (node) => {
    if (node === null || typeof node !== "object") {
      return;
    }
    const children = childrenOf(node);
    const holdsText = children.every((child) =>
      INLINE_TYPES.has(typeName(child)),
    );
    if (typeName(node) !== "doc" && holdsText) {
      blocks.push(children.map(inlineText).join(""));
      return;
    }
    children.forEach(visit);
  };
  visit(doc);
  return blocks;
}

/**
 * The blocks of a space file's text: a stored document by its blocks; any other text (Markdown
 * that the editor converts when it opens) by its lines; an empty file has none.
 * @param {string} text
 */
export function spaceTextBlocks(text) {
  const body = text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
  if (body === "") {
    return [];
  }
  let value;
  try {
    value = JSON.parse(body);
  } catch {
    return body.split("\n");
  }
  if (typeof value === "string") {
    return value.split("\n");
  }
  return documentBlocks(value);
}
