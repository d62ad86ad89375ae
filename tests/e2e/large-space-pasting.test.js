import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { eventually, pressChord } from "./support/app.js";
import { writeClipboard } from "./support/clipboard.js";
import {
  BLOCKS,
  LARGE_DOCUMENT,
  MIDDLE_TEXT,
  assertSameBlocks,
  describeLargeSpace,
  expectPlaceholders,
  openLargeSpace,
  showBlock,
  storedBlockText,
} from "./support/large-space.js";
import { readSpace, type } from "./support/space-page.js";

describeLargeSpace("pasting into a large space", (context) => {
  test("a megabyte of pasted Markdown lands whole in the document and its file", async () => {
    const { driver } = context.app;
    const pasted = Array.from({ length: 16000 }, (_, index) =>
      index % 50 === 25
        ? {
            markdown: `## Pasted heading ${index}`,
            type: "heading",
            text: `Pasted heading ${index}`,
          }
        : {
            markdown: `Pasted paragraph ${index} with **bold words** and a tail of plain text.`,
            type: "paragraph",
            text: `Pasted paragraph ${index} with bold words and a tail of plain text.`,
          },
    );
    const markdown = pasted.map((block) => block.markdown).join("\n\n");
    assert.ok(markdown.length > 1024 * 1024, `${markdown.length} characters`);

    const name = await openLargeSpace(context.sandbox, driver);
    await writeClipboard(driver, markdown);
    await (await showBlock(driver, BLOCKS.middle, MIDDLE_TEXT)).click();
    await type(driver, Key.END, Key.ENTER);
    await pressChord(driver, Key.CONTROL, "v");

    const outline = (blocks) =>
      blocks.map((block) => `${block.type}: ${storedBlockText(block)}`);
    const expected = [
      ...outline(LARGE_DOCUMENT.content.slice(0, BLOCKS.middle + 1)),
      ...pasted.map((block) => `${block.type}: ${block.text}`),
      ...outline(LARGE_DOCUMENT.content.slice(BLOCKS.middle + 1)),
    ];
    await eventually(async () => {
      const stored = JSON.parse(await readSpace(context.sandbox, name)).content;
      assertSameBlocks(outline(stored), expected);
    }, 60000);
    await expectPlaceholders(driver, BLOCKS.second, BLOCKS.beforeLast);
    const shown = await driver.executeScript(
      "return document.querySelector('.tiptap').editor.state.doc.childCount",
    );
    assert.equal(shown, expected.length);
  });
});
