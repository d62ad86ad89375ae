import { test } from "node:test";
import { By } from "selenium-webdriver";
import { eventually } from "./support/app.js";
import { readClipboard } from "./support/clipboard.js";
import {
  BLOCKS,
  LARGE_SPACE_TEXT,
  assertWholeDocument,
  convertInPage,
  describeLargeSpace,
  expectPlaceholders,
  openLargeSpace,
} from "./support/large-space.js";

describeLargeSpace("copying a large space with the toolbar", (context) => {
  test("the toolbar's copy buttons copy the whole document", async () => {
    const { driver } = context.app;
    await openLargeSpace(context.sandbox, driver);
    await expectPlaceholders(driver, BLOCKS.second, BLOCKS.middle);
    const copies = [
      ["Copy as JSON", async () => LARGE_SPACE_TEXT],
      [
        "Copy as Markdown",
        () => convertInPage(driver, "editor.storage.markdown.getMarkdown()"),
      ],
      ["Copy as Raw Text", () => convertInPage(driver, "editor.getText()")],
      ["Copy as HTML", () => convertInPage(driver, "editor.getHTML()")],
    ];
    for (const [title, expectedText] of copies) {
      await driver
        .findElement(By.css(`.toolbar button[title="${title}"]`))
        .click();
      const expected = await expectedText();
      await eventually(async () => {
        assertWholeDocument(await readClipboard(driver), expected, title);
      }, 20000);
    }
  });
});
