/**
 * Runs `action` with elements' style declarations carrying `overflowAnchor`,
 * as in engines with scroll anchoring of their own (WebKitGTK 2.54 has it),
 * where ProseMirror leaves keeping the scroll position to the engine.
 * Returns what `action` returns.
 */
export async function withOverflowAnchor(action) {
  const prototype = CSSStyleDeclaration.prototype;
  Object.defineProperty(prototype, "overflowAnchor", {
    configurable: true,
    get() {
      return this.getPropertyValue("overflow-anchor");
    },
    set(value) {
      this.setProperty("overflow-anchor", value);
    },
  });
  try {
    return await action();
  } finally {
    delete prototype.overflowAnchor;
  }
}
