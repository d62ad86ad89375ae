import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  placeSpaces,
  pressChord,
  waitForPath,
} from "./support/app.js";
import {
  AUTOSAVE_WAIT_MS,
  blockTexts,
  documentOf,
  openSpace,
  pause,
  readSpace,
  spaceUrlPath,
  type,
  waitForEditorFocus,
} from "./support/space-page.js";

/** What a history overlay shows: null when none is open. */
function readOverlay(driver) {
  return driver.executeScript(`
    const panel = document.querySelector(".history-overlay");
    if (!panel) return null;
    const rows = [...panel.querySelectorAll(".item")];
    const preview = panel.querySelector(".version-preview");
    const texts = (selector) => [...(preview?.querySelectorAll(".block " + selector) ?? [])]
      .map((element) => element.textContent.trim());
    return {
      title: panel.querySelector(".title").textContent,
      rows: rows.map((row) => row.innerText.replace(/\\s+/g, " ").trim()),
      selected: rows.findIndex((row) => row.classList.contains("selected")),
      note: panel.querySelector(".note.empty")?.textContent ?? null,
      preview: preview ? preview.innerText.trim() : null,
      inserted: texts("ins"),
      deleted: texts("del"),
      focusedInside: panel.contains(document.activeElement),
    };`);
}

const openHistory = (driver) => pressChord(driver, Key.CONTROL, Key.SHIFT, "H");

/** Presses Ctrl+Shift+H until the overlay titled `title` is open; gives what it shows. */
function openOverlay(driver, title) {
  return eventually(async () => {
    if ((await readOverlay(driver)) === null) await openHistory(driver);
    const overlay = await driver.wait(() => readOverlay(driver), 1000);
    assert.equal(overlay.title, title);
    assert.ok(overlay.focusedInside, "the overlay has the focus");
    return overlay;
  }, 10000);
}

/** Waits until the overlay shows what `check` accepts; gives it. */
function overlayWhen(driver, check) {
  return eventually(async () => {
    const overlay = await readOverlay(driver);
    assert.ok(overlay, "the overlay is open");
    check(overlay);
    return overlay;
  }, 5000);
}

async function waitUntilClosed(driver) {
  await driver.wait(
    async () => (await readOverlay(driver)) === null,
    3000,
    "the overlay stayed open",
  );
}

const clickButton = (driver, label) =>
  driver
    .findElement(By.xpath(`//button[normalize-space()='${label}']`))
    .click();

const editorText = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('.ProseMirror > p')].map((p) => p.textContent)",
  );

describe("space history", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, {
      Journal: documentOf("first line"),
      Doomed: documentOf("doomed text"),
      Twin: documentOf("twin text"),
      Gone: documentOf("gone text"),
    });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("History shows an earlier version's difference and restores it, keeping the text before", async () => {
    const { driver } = app;
    await openSpace(driver, "Journal");
    await type(driver, " alpha");
    await pause(AUTOSAVE_WAIT_MS);
    await eventually(async () =>
      assert.deepEqual(blockTexts(await readSpace(sandbox, "Journal")), [
        "first line alpha",
      ]),
    );
    await type(driver, " beta");

    // The text typed last is saved before the list is made, so the newest version is the text now;
    // the oldest is the text the space was opened with, before this program ever saved it.
    let overlay = await openOverlay(driver, "History");
    overlay = await overlayWhen(driver, (shown) => {
      assert.equal(shown.rows.length, 3);
      assert.equal(shown.selected, 0);
      assert.match(shown.rows[0], /^just now \+1 \u22120 /);
      assert.equal(shown.preview, "The same text as now");
    });
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Journal")), [
      "first line alpha beta",
    ]);

    await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
    overlay = await overlayWhen(driver, (shown) => {
      assert.equal(shown.selected, 1);
      assert.deepEqual(shown.deleted, ["beta"]);
      assert.deepEqual(shown.inserted, []);
    });
    // The oldest version is the text the space was opened with.
    await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
    await overlayWhen(driver, (shown) => {
      assert.equal(shown.selected, 2);
      assert.equal(shown.deleted.join(" "), "alpha beta");
    });
    await driver.actions().sendKeys(Key.ARROW_UP).perform();
    await overlayWhen(driver, (shown) => assert.equal(shown.selected, 1));

    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitUntilClosed(driver);
    await waitForEditorFocus(driver);
    assert.deepEqual(await editorText(driver), ["first line alpha"]);
    await eventually(async () =>
      assert.deepEqual(blockTexts(await readSpace(sandbox, "Journal")), [
        "first line alpha",
      ]),
    );

    overlay = await openOverlay(driver, "History");
    overlay = await overlayWhen(driver, (shown) =>
      assert.equal(shown.rows.length, 4),
    );
    await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
    await overlayWhen(driver, (shown) => {
      assert.equal(shown.selected, 1);
      assert.deepEqual(shown.inserted, ["beta"]);
    });

    // Escape closes the overlay and stays on the space.
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntilClosed(driver);
    await waitForEditorFocus(driver);
    await pause(300);
    await waitForPath(driver, spaceUrlPath("Journal"));

    // The restore is one edit that Undo takes back.
    await pressChord(driver, Key.CONTROL, "z");
    await eventually(async () =>
      assert.deepEqual(await editorText(driver), ["first line alpha beta"]),
    );
  });

  /** Deletes a space through its menu, accepting the question. */
  async function deleteThroughMenu(name) {
    const { driver } = app;
    await openSpace(driver, name);
    await eventually(async () => {
      await driver.findElement(By.css(".more-btn")).click();
      await clickButton(driver, "Delete");
    });
    await (await driver.wait(until.alertIsPresent(), 5000)).accept();
    await waitForPath(driver, "/spaces");
  }

  const spaceCards = (driver) =>
    driver.executeScript(
      "return [...document.querySelectorAll('.spaces-grid .name')].map((name) => name.textContent.trim())",
    );

  test("Recently deleted restores a deleted space with its text, beside a space of its name", async () => {
    const { driver } = app;
    await deleteThroughMenu("Doomed");
    await deleteThroughMenu("Twin");
    await placeSpaces(sandbox, { Twin: documentOf("new twin") });
    await driver.get(`${origin}/spaces`);

    await openOverlay(driver, "Recently deleted");
    let overlay = await overlayWhen(driver, (shown) =>
      assert.equal(shown.rows.length, 2),
    );
    assert.match(overlay.rows[0], /^Twin just now Deleted /);
    assert.match(overlay.rows[1], /^Doomed just now Deleted /);

    await clickButton(driver, "Restore");
    await waitUntilClosed(driver);
    await eventually(async () =>
      assert.ok((await spaceCards(driver)).includes("Twin (restored)")),
    );
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Twin (restored)")), [
      "twin text",
    ]);
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Twin")), [
      "new twin",
    ]);

    overlay = await openOverlay(driver, "Recently deleted");
    assert.equal(overlay.rows.length, 1);
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitUntilClosed(driver);
    await eventually(async () =>
      assert.ok((await spaceCards(driver)).includes("Doomed")),
    );
    await openSpace(driver, "Doomed");
    assert.deepEqual(await editorText(driver), ["doomed text"]);
  });

  test("Delete forever asks first and removes the deleted space from the list", async () => {
    const { driver } = app;
    await deleteThroughMenu("Gone");
    await openOverlay(driver, "Recently deleted");
    await overlayWhen(driver, (shown) => assert.equal(shown.rows.length, 1));

    await clickButton(driver, "Delete forever");
    const question = await driver.wait(until.alertIsPresent(), 5000);
    assert.equal(
      await question.getText(),
      'Are you sure you want to delete the space "Gone" forever?',
    );
    await question.dismiss();
    await overlayWhen(driver, (shown) => assert.equal(shown.rows.length, 1));

    await clickButton(driver, "Delete forever");
    await (await driver.wait(until.alertIsPresent(), 5000)).accept();
    await overlayWhen(driver, (shown) => {
      assert.equal(shown.rows.length, 0);
      assert.equal(shown.note, "No deleted spaces");
    });
    assert.ok(!(await readdir(sandbox.spaces)).includes("Gone.json"));

    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntilClosed(driver);
    await driver.navigate().refresh();
    await openOverlay(driver, "Recently deleted");
    await overlayWhen(driver, (shown) =>
      assert.equal(shown.note, "No deleted spaces"),
    );
  });
});
