// @vitest-environment happy-dom
import spec from "commonmark-spec";
import markdownit from "markdown-it";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createTestEditor, destroyTestEditors } from "$testing/test-editor.js";

// The examples show a tab as "→".
const examples = spec.tests.map((example) => ({
  ...example,
  markdown: example.markdown.replaceAll("→", "\t"),
}));

// Unstable by the written rules: a bullet list directly after another is
// written with two empty lines between them, which CommonMark reads back as
// one list.
const UNSTABLE_BY_RULE = new Set([
  301, // "+" starts a new list
  308, // an HTML comment keeps two lists apart
]);

// A paragraph's lines are joined by a space when read, so soft line breaks
// render as spaces here.
const commonmark = markdownit("commonmark");
commonmark.renderer.rules.softbreak = () => " ";

describe("CommonMark examples read and written again", () => {
  let editor;
  const sameRender = new Set();

  const written = (markdown) => {
    editor.commands.setContent(markdown);
    return editor.storage.markdown.getMarkdown();
  };

  const writtenTwice = ({ number, markdown }) => {
    const first = written(markdown);
    if (commonmark.render(first) === commonmark.render(markdown)) {
      sameRender.add(number);
    }
    return [first, written(first)];
  };

  beforeAll(() => {
    editor = createTestEditor();
  });

  afterAll(() => {
    destroyTestEditors();
    const share = ((100 * sameRender.size) / examples.length).toFixed(1);
    console.info(
      `CommonMark examples written as Markdown that render as before: ${sameRender.size} of ${examples.length} (${share} %)`,
    );
  });

  it.each(examples.filter(({ number }) => !UNSTABLE_BY_RULE.has(number)))(
    "example $number ($section) reads back as written",
    (example) => {
      const [first, second] = writtenTwice(example);
      expect(second).toBe(first);
    },
  );

  it.each(examples.filter(({ number }) => UNSTABLE_BY_RULE.has(number)))(
    "example $number ($section) is still unstable only by the list rule",
    (example) => {
      const [first, second] = writtenTwice(example);
      expect(first).toMatch(/^- .*\n\n\n- /s);
      expect(second).toBe(first.replaceAll(/\n+(?=- )/g, "\n\n"));
    },
  );
});
