// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { Editor, Extension } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { createTestEditor, destroyTestEditors } from "$testing/test-editor.js";
import {
  extendNodeViews,
  readPendingDomChanges,
} from "./prosemirror-internals.js";

const editors = [];

afterEach(() => {
  destroyTestEditors();
  for (const editor of editors.splice(0)) editor.destroy();
});

describe("the ProseMirror and TipTap internals the drawing relies on", () => {
  it("reads a change the browser made to the page before the view's observer would", () => {
    const editor = createTestEditor("<p>one</p>");
    /** @type {Text} */ (editor.view.dom.querySelector("p").firstChild).data =
      "two";
    readPendingDomChanges(editor.view);
    expect(editor.state.doc.textContent).toBe("two");
  });

  it("hands the view it creates the node views as extended before it was created", () => {
    const MarksParagraphs = Extension.create({
      name: "marksParagraphs",
      onBeforeCreate() {
        extendNodeViews(this.editor, (views) => ({
          ...views,
          paragraph: () => {
            const dom = document.createElement("p");
            dom.dataset.extended = "true";
            return { dom, contentDOM: dom };
          },
        }));
      },
    });
    const element = document.createElement("div");
    document.body.append(element);
    const editor = new Editor({
      element,
      extensions: [StarterKit, MarksParagraphs],
      content: "<p>a</p><p>b</p>",
    });
    editors.push(editor);
    expect(editor.view.dom.querySelectorAll("p[data-extended]")).toHaveLength(
      2,
    );
  });
});
