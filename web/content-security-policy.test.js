// @vitest-environment happy-dom
import { afterEach, expect, test } from "vitest";
import { Editor } from "@tiptap/core";
import { createExtensions } from "$editor/extensions.js";
import {
  contentSecurityPolicy,
  sha256Source,
} from "./content-security-policy.js";

let editor;

afterEach(() => editor?.destroy());

test("allows the style element the editor puts into the page", () => {
  editor = new Editor({
    element: document.createElement("div"),
    extensions: createExtensions(),
    injectCSS: true,
  });
  const style = document.querySelector("style[data-tiptap-style]");
  expect(contentSecurityPolicy.directives["style-src-elem"]).toContain(
    sha256Source(style.textContent),
  );
});
