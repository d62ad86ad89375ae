import assert from "node:assert/strict";
import { test } from "node:test";
import { Key } from "selenium-webdriver";
import { eventually, pressChord } from "./support/app.js";
import {
  BLOCKS,
  FIRST_TEXT,
  LARGE_DOCUMENT,
  MIDDLE_TEXT,
  blockElement,
  describeLargeSpace,
  expectPlaceholders,
  expectStoredBlocks,
  goToStart,
  openLargeSpace,
  paragraphOf,
  readCaretOnScreen,
  readSelection,
  showBlock,
} from "./support/large-space.js";
import { type } from "./support/space-page.js";

describeLargeSpace("selecting and typing in a large space", (context) => {
  // Each way of stretching a selection from the first block, where the pointer went down, to the
  // middle block: the window is scrolled down to it in between.
  const SELECTION_GESTURES = [
    [
      "Shift and a click",
      async (driver, first, reachTarget) => {
        await first.click();
        const target = await reachTarget();
        await driver
          .actions()
          .keyDown(Key.SHIFT)
          .move({ origin: target })
          .click()
          .keyUp(Key.SHIFT)
          .perform();
      },
    ],
    [
      "a drag with the pointer",
      async (driver, first, reachTarget) => {
        // Moved onto the block from beside it, so the pointer enters it even when an earlier
        // program left the pointer there.
        await driver
          .actions()
          .move({ origin: first, x: -40 })
          .move({ origin: first })
          .press()
          .perform();
        const target = await reachTarget();
        await driver
          .actions()
          .move({ origin: target, duration: 200 })
          .release()
          .perform();
      },
    ],
  ];

  for (const [gesture, selectWith] of SELECTION_GESTURES) {
    test(`typing over a selection made with ${gesture} down to a far block replaces exactly it`, async () => {
      const { driver } = context.app;
      const name = await openLargeSpace(context.sandbox, driver);
      await goToStart(driver);
      await expectPlaceholders(driver, BLOCKS.middle);
      const first = await blockElement(driver, BLOCKS.first);
      await selectWith(driver, first, () =>
        showBlock(driver, BLOCKS.middle, MIDDLE_TEXT),
      );

      const { anchor, head, empty } = await readSelection(driver);
      assert.equal(empty, false);
      assert.equal(anchor.block, BLOCKS.first);
      assert.equal(head.block, BLOCKS.middle);
      assert.ok(
        anchor.offset <= FIRST_TEXT.length,
        `anchor at ${anchor.offset}`,
      );
      assert.ok(head.offset <= MIDDLE_TEXT.length, `head at ${head.offset}`);
      await expectPlaceholders(driver, Math.floor(BLOCKS.middle / 2));

      await type(driver, "Z");
      const joined = paragraphOf(
        `${FIRST_TEXT.slice(0, anchor.offset)}Z${MIDDLE_TEXT.slice(head.offset)}`,
      );
      await expectStoredBlocks(context.sandbox, name, [
        joined,
        ...LARGE_DOCUMENT.content.slice(BLOCKS.middle + 1),
      ]);
    });
  }

  test("the caret stays in the middle of the window while lines are typed at the end", async () => {
    const { driver } = context.app;
    const name = await openLargeSpace(context.sandbox, driver);
    await pressChord(driver, Key.CONTROL, Key.END);
    const lines = Array.from(
      { length: 8 },
      (_, index) => `Typed line ${index + 1}`,
    );
    for (const line of lines) {
      await type(driver, Key.ENTER, line);
      await eventually(async () => {
        const caret = await readCaretOnScreen(driver);
        const offCentre = (caret.top + caret.bottom) / 2 - caret.height / 2;
        assert.ok(
          caret.top > caret.navbar && caret.bottom < caret.toolbar,
          `caret at ${caret.top}..${caret.bottom}, out of the window`,
        );
        assert.ok(
          Math.abs(offCentre) <= 50 || (caret.atBottom && offCentre > 0),
          `caret ${offCentre} px from the middle`,
        );
      }, 5000);
    }
    await expectPlaceholders(driver, BLOCKS.second);
    await expectStoredBlocks(context.sandbox, name, [
      ...LARGE_DOCUMENT.content,
      ...lines.map(paragraphOf),
    ]);
  });
});
