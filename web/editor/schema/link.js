/**
 * The stored link mark has `href`, `target`, `rel` and `class` only; the
 * `title` the extension adds is left out of the schema.
 */
export function withStoredLinkAttributes(link) {
  return link.extend({
    addAttributes() {
      const { title, ...attributes } = this.parent();
      return attributes;
    },
  });
}
