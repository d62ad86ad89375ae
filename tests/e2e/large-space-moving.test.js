import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { eventually, pressChord, waitForPath } from "./support/app.js";
import {
  BLOCKS,
  FIND_WORD,
  FIRST_TEXT,
  LARGE_DOCUMENT,
  LARGE_SPACE_OPEN_MS,
  LAST_TEXT,
  MIDDLE_TEXT,
  blockElement,
  describeLargeSpace,
  expectBlockShown,
  expectPlaceholders,
  openLargeSpace,
  readCaretOnScreen,
  readSelection,
  readWhenStill,
  scrollToBlock,
  showBlock,
  storedBlockText,
} from "./support/large-space.js";
import { openSpace, type } from "./support/space-page.js";

const SEARCH_FIELD = 'input[placeholder="Search ..."]';

/** The search counter and the active match: its text, its block and how far off centre it is. */
const readActiveMatch = (driver) =>
  driver.executeScript(`
    const active = document.querySelector(".tiptap .search-match-active");
    const root = document.querySelector(".tiptap");
    let block = active;
    while (block && block.parentElement !== root) block = block.parentElement;
    const rect = active?.getBoundingClientRect();
    return {
      counter: document.querySelector(".panel .count")?.textContent.trim(),
      text: active?.textContent,
      block: block ? [...root.children].indexOf(block) : null,
      offCentre: rect ? Math.abs((rect.top + rect.bottom) / 2 - innerHeight / 2) : null,
    };`);

/** Waits until the search shows `counter` with the active match in `block`, in the window's middle. */
async function expectActiveMatch(driver, counter, block) {
  await eventually(async () => {
    const seen = await readActiveMatch(driver);
    assert.equal(seen.counter, counter);
    assert.equal(seen.text?.toLowerCase(), FIND_WORD);
    assert.equal(seen.block, block);
    assert.ok(
      seen.offCentre < 30,
      `the match is ${seen.offCentre} px off centre`,
    );
  }, 10000);
}

/** The first line of text below the navigation bar: a document position in it and its top. */
const readFirstVisibleLine = (driver) =>
  driver.executeScript(`
    const { view } = document.querySelector(".tiptap").editor;
    const editorRect = view.dom.getBoundingClientRect();
    const top = document.querySelector(".navbar").getBoundingClientRect().bottom + 5;
    const { pos } = view.posAtCoords({ left: editorRect.left + editorRect.width / 2, top });
    return { pos, top: view.coordsAtPos(pos).top };`);

describeLargeSpace("moving around a large space", (context) => {
  test("Ctrl+Home shows the first block with the caret there, Ctrl+End the last", async () => {
    const { driver } = context.app;
    await openLargeSpace(context.sandbox, driver);
    await eventually(async () => {
      await pressChord(driver, Key.CONTROL, Key.HOME);
      assert.deepEqual(await readSelection(driver), {
        anchor: { block: 0, offset: 0 },
        head: { block: 0, offset: 0 },
        empty: true,
      });
    });
    await expectBlockShown(driver, BLOCKS.first, FIRST_TEXT);
    await expectPlaceholders(driver, BLOCKS.middle, BLOCKS.beforeLast);

    await pressChord(driver, Key.CONTROL, Key.END);
    const end = { block: BLOCKS.last, offset: LAST_TEXT.length };
    await eventually(async () =>
      assert.deepEqual(await readSelection(driver), {
        anchor: end,
        head: end,
        empty: true,
      }),
    );
    await expectBlockShown(driver, BLOCKS.last, LAST_TEXT);
    await expectPlaceholders(driver, BLOCKS.second, BLOCKS.middle);
  });

  test("search counts every match and steps with wrap-around to the far end, centred", async () => {
    const { driver } = context.app;
    await openLargeSpace(context.sandbox, driver);
    await eventually(async () => {
      await pressChord(driver, Key.CONTROL, Key.HOME);
      assert.equal((await readSelection(driver)).head.block, 0);
    });
    await eventually(async () => {
      await pressChord(driver, Key.CONTROL, "f");
      await driver.findElement(By.css(SEARCH_FIELD));
    }, 10000);
    await driver.findElement(By.css(SEARCH_FIELD)).sendKeys(FIND_WORD);
    await eventually(async () => {
      const seen = await readActiveMatch(driver);
      assert.deepEqual([seen.counter, seen.block], ["1 / 3", BLOCKS.first]);
    }, 10000);
    await expectPlaceholders(driver, BLOCKS.middle, BLOCKS.beforeLast);

    const steps = [
      [[Key.SHIFT, Key.ENTER], "3 / 3", BLOCKS.last],
      [[Key.SHIFT, Key.ENTER], "2 / 3", BLOCKS.middle],
      [[Key.ENTER], "3 / 3", BLOCKS.last],
      [[Key.ENTER], "1 / 3", BLOCKS.first],
      [[Key.ENTER], "2 / 3", BLOCKS.middle],
    ];
    for (const [keys, counter, block] of steps) {
      await pressChord(driver, ...keys);
      if (block !== BLOCKS.first)
        await expectActiveMatch(driver, counter, block);
      else {
        await eventually(async () => {
          const seen = await readActiveMatch(driver);
          assert.deepEqual([seen.counter, seen.block], [counter, block]);
        });
        await expectBlockShown(driver, BLOCKS.first, FIRST_TEXT);
      }
    }
    await expectPlaceholders(driver, BLOCKS.second, BLOCKS.beforeLast);
  });

  test("a space reopened with its caret near the end shows the caret where it was", async () => {
    const { driver } = context.app;
    const name = await openLargeSpace(context.sandbox, driver);
    const before = BLOCKS.beforeLast;
    // Blocks a few windows above the end are drawn and measured on this visit only: what lies
    // at the remembered offset differs between the visits.
    const above = before - 80;
    await showBlock(
      driver,
      above,
      storedBlockText(LARGE_DOCUMENT.content[above]),
    );
    await scrollToBlock(driver, before);
    await expectBlockShown(driver, before, "Far paragraph before the end.");
    await (await blockElement(driver, before)).click();
    await type(driver, Key.END, "!");
    const left = await readWhenStill(() => readCaretOnScreen(driver));
    const caret = await readSelection(driver);
    assert.deepEqual(caret.head, { block: before, offset: 30 });
    await driver.findElement(By.css(".back-btn")).click();
    await waitForPath(driver, "/spaces");

    await openSpace(driver, name, LARGE_SPACE_OPEN_MS);
    await eventually(async () => {
      assert.deepEqual(await readSelection(driver), caret);
      const shown = await readCaretOnScreen(driver);
      assert.ok(
        Math.abs(shown.top - left.top) <= 5,
        `the caret is at ${shown.top}, it was at ${left.top}`,
      );
    }, 15000);
    await expectBlockShown(driver, before, "Far paragraph before the end.!");
    await expectPlaceholders(driver, BLOCKS.second, BLOCKS.middle);
  });

  test("resizing the window keeps the first visible line in its place", async () => {
    const { driver } = context.app;
    await openLargeSpace(context.sandbox, driver);
    // The caret goes into the block being read.
    await (await showBlock(driver, BLOCKS.middle, MIDDLE_TEXT)).click();
    const window = driver.manage().window();
    const original = await window.getRect();
    try {
      const first = await readWhenStill(() => readFirstVisibleLine(driver));
      for (const size of [
        { width: original.width, height: 950 },
        { width: original.width, height: 500 },
        { width: original.width, height: original.height },
      ]) {
        await window.setRect(size);
        await eventually(async () => {
          const { innerWidth, innerHeight } = await driver.executeScript(
            "return { innerWidth, innerHeight }",
          );
          assert.deepEqual({ width: innerWidth, height: innerHeight }, size);
        });
        await expectPlaceholders(driver, BLOCKS.second, BLOCKS.beforeLast);
        const shown = await readWhenStill(() =>
          driver.executeScript(
            `const { view } = document.querySelector(".tiptap").editor;
             return view.coordsAtPos(arguments[0]).top;`,
            first.pos,
          ),
        );
        assert.ok(
          Math.abs(shown - first.top) <= 3,
          `at ${size.width}x${size.height} the line is at ${shown}, it was at ${first.top}`,
        );
      }
    } finally {
      await window.setRect({ width: original.width, height: original.height });
    }
  });
});
