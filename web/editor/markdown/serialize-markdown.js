import { Fragment } from "@tiptap/pm/model";
import { LIST_TYPES } from "./list-layout.js";
import { MarkdownState } from "./markdown-state.js";
import { marks, nodes } from "./markdown-rules.js";

function renderBlock(block, parent, index) {
  const state = new MarkdownState(nodes, marks, {
    hardBreakNodeName: "hardBreak",
  });
  state.render(block, parent, index);
  return state.result().replace(/\n+$/, "");
}

function separator(previous, block, index) {
  const adjacentLists =
    previous.index === index - 1 &&
    previous.block.type === block.type &&
    LIST_TYPES.has(block.type.name);
  return adjacentLists ? "\n\n\n" : "\n\n";
}

function asParent(content) {
  if (!(content instanceof Fragment)) return content;
  return content.firstChild?.type.schema.topNodeType.create(null, content);
}

/**
 * Writes a document, or a fragment of top-level blocks, as Markdown. Each
 * top-level block is rendered on its own so that the cost stays linear; the
 * rules that depend on a neighbour are applied at the joins.
 */
export function serializeMarkdown(content) {
  const parent = asParent(content);
  const pieces = [];
  let previous = null;
  let skippedLeading = false;
  parent?.forEach((block, _, index) => {
    const text = renderBlock(block, parent, index);
    if (!text) {
      skippedLeading ||= !previous;
      return;
    }
    if (previous) pieces.push(separator(previous, block, index));
    pieces.push(text);
    previous = { block, index };
  });
  return (skippedLeading && previous ? "\n" : "") + pieces.join("");
}
