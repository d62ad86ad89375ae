// @vitest-environment happy-dom
import { afterEach, expect, it } from "vitest";
import { serializeMarkdown } from "./serialize-markdown.js";
import {
  bold,
  bullets,
  doc,
  italic,
  listItem as item,
  link,
  p,
  text as t,
} from "$testing/document-json.js";
import { createTestEditor, destroyTestEditors } from "$testing/test-editor.js";

afterEach(destroyTestEditors);

const COUNT = 5000;
const words =
  "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor";

function largeDocument() {
  const items = Array.from({ length: COUNT }, (_, i) =>
    item(
      p(
        t(`${i} `),
        t("strong words", bold),
        t(` ${words} `),
        t("tail", italic),
      ),
    ),
  );
  const paragraphs = Array.from({ length: COUNT }, (_, i) =>
    p(
      t(`Paragraph ${i} `),
      t("a link", link("https://example.org")),
      t(` ${words} ${words}`),
    ),
  );
  return doc(bullets(true, ...items), ...paragraphs);
}

it("writes a document of about a megabyte in full", () => {
  const { schema } = createTestEditor("");
  const markdown = serializeMarkdown(schema.nodeFromJSON(largeDocument()));
  expect(markdown.length).toBeGreaterThan(1_000_000);
  const [list, ...paragraphs] = markdown.split("\n\n");
  const items = list.split("\n");
  expect(items).toHaveLength(COUNT);
  expect(items.at(-1)).toBe(`- ${COUNT - 1} **strong words** ${words} *tail*`);
  expect(paragraphs).toHaveLength(COUNT);
  expect(paragraphs[0]).toBe(
    `Paragraph 0 [a link](https://example.org) ${words} ${words}`,
  );
});
