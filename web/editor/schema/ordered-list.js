/**
 * `start` comes from the `start` attribute (1 when missing or not a whole
 * number) and `type` only from the `type` attribute, never from CSS.
 */
export function withStoredOrderedListParsing(orderedList) {
  return orderedList.extend({
    addAttributes() {
      const attributes = this.parent();
      return {
        ...attributes,
        start: { ...attributes.start, parseHTML: parseStart },
        type: {
          ...attributes.type,
          parseHTML: (element) => element.getAttribute("type"),
        },
      };
    },
  });
}

function parseStart(element) {
  const start = Number.parseInt(element.getAttribute("start") ?? "", 10);
  return Number.isInteger(start) ? start : 1;
}
