import { isValidCSSStyleValue } from "@tiptap/core";
import TextAlign from "@tiptap/extension-text-align";

/**
 * Alignment commands offer only some alignments, but a stored block keeps and
 * shows any alignment it holds, for example "center".
 */
export const StoredTextAlign = TextAlign.extend({
  addGlobalAttributes() {
    return this.parent().map((globalAttributes) => ({
      ...globalAttributes,
      attributes: {
        ...globalAttributes.attributes,
        textAlign: {
          ...globalAttributes.attributes.textAlign,
          renderHTML: renderTextAlign,
        },
      },
    }));
  },
});

function renderTextAlign({ textAlign }) {
  return isValidCSSStyleValue(textAlign)
    ? { style: `text-align: ${textAlign}` }
    : {};
}
