/**
 * Returns `kit` with some of the extensions it brings replaced: each entry of
 * `replacements` maps an extension name to a function that receives the kit's
 * configured extension and returns the one to use instead.
 */
export function withReplacedExtensions(kit, replacements) {
  return kit.extend({
    addExtensions() {
      return this.parent().map((extension) => {
        const replace = replacements[extension.name];
        return replace ? replace(extension) : extension;
      });
    },
  });
}
