import { vi } from "vitest";

/**
 * Runs `action` with elements' style declarations lacking `overflowAnchor`,
 * as in WebKit, where ProseMirror measures the page around its updates to
 * keep the scroll position. Returns what `action` returns.
 */
export async function withoutOverflowAnchor(action) {
  const styleOf = Object.getOwnPropertyDescriptor(
    HTMLElement.prototype,
    "style",
  ).get;
  const styles = new WeakMap();
  const style = vi
    .spyOn(HTMLElement.prototype, "style", "get")
    .mockImplementation(
      /** @this {HTMLElement} */
      function () {
        if (!styles.has(this)) {
          styles.set(this, hideOverflowAnchor(styleOf.call(this)));
        }
        return styles.get(this);
      },
    );
  try {
    return await action();
  } finally {
    style.mockRestore();
  }
}

function hideOverflowAnchor(declaration) {
  const own = {};
  return new Proxy(declaration, {
    has: (target, key) =>
      key === "overflowAnchor" ? key in own : key in target,
    get: (target, key) => {
      if (key === "overflowAnchor") return own[key];
      const value = Reflect.get(target, key, target);
      return typeof value === "function" ? value.bind(target) : value;
    },
    set: (target, key, value) => {
      if (key === "overflowAnchor") own[key] = value;
      else Reflect.set(target, key, value, target);
      return true;
    },
    deleteProperty: (target, key) => {
      if (key === "overflowAnchor") delete own[key];
      else Reflect.deleteProperty(target, key);
      return true;
    },
  });
}
