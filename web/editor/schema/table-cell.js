import { mergeAttributes } from "@tiptap/core";

/**
 * Table cells store `colspan`, `rowspan` and `colwidth` only. In HTML the
 * spans are always written, and `colwidth` is read only from the cell's own
 * `colwidth` attribute.
 */
export function withStoredCellAttributes(cell, tag) {
  return cell.extend({
    addAttributes() {
      return {
        colspan: {
          default: 1,
          parseHTML: (element) => parseSpan(element, "colspan"),
        },
        rowspan: {
          default: 1,
          parseHTML: (element) => parseSpan(element, "rowspan"),
        },
        colwidth: { default: null, parseHTML: parseColwidth },
      };
    },

    renderHTML({ HTMLAttributes }) {
      return [
        tag,
        mergeAttributes(this.options.HTMLAttributes, HTMLAttributes),
        0,
      ];
    },
  });
}

function parseSpan(element, name) {
  const span = Number(element.getAttribute(name) ?? 1);
  return Number.isInteger(span) && span >= 1 ? span : 1;
}

function parseColwidth(element) {
  const value = element.getAttribute("colwidth");
  if (!value) return null;
  const widths = value.split(",").map((width) => Number.parseInt(width, 10));
  return widths.every(Number.isInteger) ? widths : null;
}
