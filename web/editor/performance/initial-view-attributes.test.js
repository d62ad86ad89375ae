// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { createExtensions } from "../extensions.js";
import { withoutOverflowAnchor } from "$testing/engine-without-overflow-anchor.js";

const editors = [];

function createEditor(options) {
  const element = document.createElement("div");
  document.body.append(element);
  const editor = new Editor({
    element,
    extensions: createExtensions(),
    content: "<p>One</p><p>Two</p>",
    ...options,
  });
  editors.push(editor);
  return editor;
}

afterEach(() => {
  for (const editor of editors.splice(0)) {
    editor.options.element.remove();
    editor.destroy();
  }
  vi.restoreAllMocks();
});

describe("the editor's first view", () => {
  test.each([
    ["editable", { editable: true }, "0", "false"],
    ["read-only", { editable: false }, null, "false"],
    [
      "with attributes from a function",
      { attributes: () => ({ spellcheck: "true", tabindex: "-1" }) },
      "-1",
      "true",
    ],
  ])("%s: keeps its own attributes", (_, settings, tabindex, spellcheck) => {
    const { attributes = { spellcheck: "false" }, ...options } =
      /** @type {Record<string, any>} */ (settings);
    const editor = createEditor({ ...options, editorProps: { attributes } });
    expect(editor.view.dom.getAttribute("tabindex")).toBe(tabindex);
    expect(editor.view.dom.getAttribute("spellcheck")).toBe(spellcheck);
    expect(editor.view.dom.getAttribute("role")).toBe("textbox");
  });

  test("installing the plugins does not measure the page", async () => {
    const measure = vi.spyOn(Element.prototype, "getBoundingClientRect");
    await withoutOverflowAnchor(() => createEditor({}));
    expect(measure).not.toHaveBeenCalled();
  });
});
