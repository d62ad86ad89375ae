import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { pressChord } from "./support/app.js";
import {
  BLOCKS,
  DONE_TASK,
  LARGE_DOCUMENT,
  LAST_TEXT,
  MIDDLE_TEXT,
  OPEN_TASK,
  TABLE_CELLS,
  blockElement,
  describeLargeSpace,
  expectBlockShown,
  expectPlaceholders,
  expectStoredBlocks,
  goToStart,
  largeDocumentWith,
  openLargeSpace,
  paragraphOf,
  showBlock,
} from "./support/large-space.js";
import { type } from "./support/space-page.js";

/** A stored block with `suffix` after each of its texts. */
const withSuffix = (block, suffix) =>
  block.text !== undefined
    ? { ...block, text: `${block.text}${suffix}` }
    : {
        ...block,
        content: block.content?.map((inner) => withSuffix(inner, suffix)),
      };

describeLargeSpace("editing a large space", (context) => {
  test("an edit of a large space whose every block holds accented letters and emoji reaches the file intact", async () => {
    const { driver } = context.app;
    const suffix = " ő — 中文 🦦";
    const content = LARGE_DOCUMENT.content.map((block) =>
      withSuffix(block, suffix),
    );
    const name = await openLargeSpace(
      context.sandbox,
      driver,
      JSON.stringify({ type: "doc", content }),
    );
    await pressChord(driver, Key.CONTROL, Key.END);
    await type(driver, " ő kept");

    await expectStoredBlocks(context.sandbox, name, [
      ...content.slice(0, -1),
      paragraphOf(`${LAST_TEXT}${suffix} ő kept`),
    ]);
  });

  test("typing and deleting in the middle and at the end reach the file", async () => {
    const { driver } = context.app;
    const name = await openLargeSpace(context.sandbox, driver);
    await (await showBlock(driver, BLOCKS.middle, MIDDLE_TEXT)).click();
    await type(driver, Key.END, Key.BACK_SPACE, " then kept, gone");
    await type(driver, ...Array(", gone".length).fill(Key.BACK_SPACE));
    await expectPlaceholders(driver, BLOCKS.second, BLOCKS.beforeLast);

    await pressChord(driver, Key.CONTROL, Key.END);
    await type(driver, Key.BACK_SPACE, " end kept, gone");
    await type(driver, ...Array(", gone".length).fill(Key.BACK_SPACE));
    const middle = `${MIDDLE_TEXT.slice(0, -1)} then kept`;
    const last = `${LAST_TEXT.slice(0, -1)} end kept`;
    await expectBlockShown(driver, BLOCKS.last, last);
    await expectPlaceholders(driver, BLOCKS.second, BLOCKS.middle);

    await expectStoredBlocks(
      context.sandbox,
      name,
      largeDocumentWith({
        [BLOCKS.middle]: paragraphOf(middle),
        [BLOCKS.last]: paragraphOf(last),
      }),
    );
  });

  test("undoing an edit made far away brings it back into view", async () => {
    const { driver } = context.app;
    const name = await openLargeSpace(context.sandbox, driver);
    await pressChord(driver, Key.CONTROL, Key.END);
    await type(driver, " undo");
    await expectStoredBlocks(
      context.sandbox,
      name,
      largeDocumentWith({ [BLOCKS.last]: paragraphOf(`${LAST_TEXT} undo`) }),
    );
    await goToStart(driver);
    await expectPlaceholders(driver, BLOCKS.beforeLast);

    await pressChord(driver, Key.CONTROL, "z");
    await expectBlockShown(driver, BLOCKS.last, LAST_TEXT);
    await expectStoredBlocks(context.sandbox, name, LARGE_DOCUMENT.content);
  });

  test("a far checklist and table are drawn for real once scrolled to, and a task can be ticked", async () => {
    const { driver } = context.app;
    const name = await openLargeSpace(context.sandbox, driver);
    await goToStart(driver);
    await expectPlaceholders(driver, BLOCKS.checklist, BLOCKS.table);

    await showBlock(driver, BLOCKS.checklist, `${OPEN_TASK}${DONE_TASK}`);
    await expectBlockShown(driver, BLOCKS.table, TABLE_CELLS.join(""));
    const drawn = await driver.executeScript(
      `const [checklist, table] = arguments;
       return {
         boxes: [...checklist.querySelectorAll("li input[type=checkbox]")].map((box) => box.checked),
         headers: [...table.querySelectorAll("table th")].map((cell) => cell.textContent),
         cells: [...table.querySelectorAll("table td")].map((cell) => cell.textContent),
       };`,
      await blockElement(driver, BLOCKS.checklist),
      await blockElement(driver, BLOCKS.table),
    );
    assert.deepEqual(drawn, {
      boxes: [false, true],
      headers: TABLE_CELLS.slice(0, 2),
      cells: TABLE_CELLS.slice(2),
    });

    const checklist = await blockElement(driver, BLOCKS.checklist);
    await checklist.findElement({ css: "li input[type=checkbox]" }).click();
    const ticked = structuredClone(LARGE_DOCUMENT.content[BLOCKS.checklist]);
    ticked.content[0].attrs.checked = true;
    await expectStoredBlocks(
      context.sandbox,
      name,
      largeDocumentWith({ [BLOCKS.checklist]: ticked }),
    );
  });
});
