// The two ProseMirror and TipTap internals that drawing a large document relies on, in one place,
// so that an upgrade that changes them fails `prosemirror-internals.test.js` and not the drawing.

/**
 * Takes in a change the browser made to the page or its selection that `view` has not read yet
 * (a caret moved by Ctrl+Home, which also scrolls), before an update would put the old one back.
 * @param {import("@tiptap/pm/view").EditorView} view
 */
export function readPendingDomChanges(view) {
  view.domObserver.flush();
}

/**
 * Makes every read of `editor`'s node views (the extension manager's `nodeViews`, which the
 * editor hands to the view it creates) return `extend` of the views its extensions define. Must
 * run before the editor creates its view.
 * @param {import("@tiptap/core").Editor} editor
 * @param {(views: Record<string, Function>) => Record<string, Function>} extend
 */
export function extendNodeViews(editor, extend) {
  const manager = editor.extensionManager;
  const ownViews = Object.getOwnPropertyDescriptor(
    Object.getPrototypeOf(manager),
    "nodeViews",
  ).get;
  Object.defineProperty(manager, "nodeViews", {
    configurable: true,
    get: () => extend(ownViews.call(manager)),
  });
}
