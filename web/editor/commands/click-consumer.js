import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";

/**
 * Ends the editor's handling of every left click in the editable editor. The link extension has
 * already selected a clicked link by then; stopping here keeps the editor from opening links and
 * from selecting a clicked node (a horizontal rule is selected with the keyboard). The click event
 * itself goes on, so the window's own link handling still sees it.
 */
export const ClickConsumer = Extension.create({
  name: "clickConsumer",

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("clickConsumer"),
        props: {
          handleClick: (view, _position, event) =>
            event.button === 0 && view.editable,
        },
      }),
    ];
  },
});
