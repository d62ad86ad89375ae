import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { eventually, pressChord } from "./support/app.js";
import { readClipboard } from "./support/clipboard.js";
import {
  BLOCKS,
  FIRST_TEXT,
  LAST_TEXT,
  assertWholeDocument,
  convertInPage,
  describeLargeSpace,
  expectPlaceholders,
  openLargeSpace,
} from "./support/large-space.js";

describeLargeSpace("copying a large space", (context) => {
  test("Ctrl+A and Ctrl+C put the whole document's Markdown on the clipboard", async () => {
    const { driver } = context.app;
    await openLargeSpace(context.sandbox, driver);
    await expectPlaceholders(driver, BLOCKS.second, BLOCKS.middle);
    await pressChord(driver, Key.CONTROL, "a");
    await pressChord(driver, Key.CONTROL, "c");
    const expected = await convertInPage(
      driver,
      "editor.storage.markdown.getMarkdown()",
    );
    const copied = await eventually(async () => {
      const text = await readClipboard(driver);
      assert.notEqual(text, "", "nothing was copied");
      return text;
    }, 20000);
    assertWholeDocument(copied, expected, "Markdown");
    assert.ok(copied.startsWith(`${FIRST_TEXT}\n\n`));
    assert.ok(copied.endsWith(LAST_TEXT));
  });
});
