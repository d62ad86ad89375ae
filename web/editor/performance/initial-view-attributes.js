import { Extension } from "@tiptap/core";

/**
 * Gives the editor's view, from its first moment, the `tabindex` the
 * tabindex extension's plugin adds once the plugins are installed.
 *
 * The view is built before the plugins are installed; when they bring a new
 * attribute for the editor's element, installing them counts as a change of
 * the whole document, and ProseMirror (in engines without `overflow-anchor`)
 * measures the page around it, which lays out the whole new document at
 * once. With the attribute already in place the plugins change nothing and
 * the layout waits for the page's next frame.
 */
export const InitialViewAttributes = Extension.create({
  name: "initialViewAttributes",

  onBeforeCreate() {
    const { editor } = this;
    const tabindex = editor.extensionManager.extensions.find(
      (extension) => extension.name === "tabindex",
    );
    if (!tabindex) return;
    const given = editor.options.editorProps.attributes;
    editor.options.editorProps = {
      ...editor.options.editorProps,
      attributes: (state) => ({
        ...tabindexAttribute(editor, tabindex.options.value),
        ...(typeof given === "function" ? given(state) : given),
      }),
    };
  },
});

function tabindexAttribute(editor, value) {
  if (!editor.isEditable && value === undefined) return {};
  return { tabindex: value ?? "0" };
}
