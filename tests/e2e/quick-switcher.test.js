import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  placeSpaceFiles,
  pressChord,
  waitForPath,
} from "./support/app.js";

const NAMES_NEWEST_FIRST = [
  "Zebra notes",
  "alpha",
  "Beta Plan",
  "Gamma plan",
  "delta",
];

/** What the switcher shows: null when closed, else its rows and which one is selected. */
function readSwitcher(driver) {
  return driver.executeScript(`
    const input = document.querySelector('input[placeholder="Search spaces ..."]');
    if (!input) return null;
    const rows = [...document.querySelectorAll(".item")];
    return {
      focused: document.activeElement === input,
      rows: rows.map((row) => row.textContent.trim()),
      selected: rows.findIndex((row) => row.classList.contains("selected")),
      empty: document.body.innerText.includes("No spaces match"),
    };`);
}

const openWithShortcut = (driver) =>
  pressChord(driver, Key.CONTROL, Key.SHIFT, "F");

async function waitUntilClosed(driver) {
  await driver.wait(
    async () => (await readSwitcher(driver)) === null,
    2000,
    "switcher stayed open",
  );
}

describe("the quick switcher", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    const now = Date.now() / 1000;
    await placeSpaceFiles(
      sandbox,
      NAMES_NEWEST_FIRST.map((name, index) => ({
        file: `${name}.json`,
        modified: now - index * 60,
      })),
    );
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  async function openOn(pagePath, opener = openWithShortcut) {
    await app.driver.get(`${origin}${pagePath}`);
    await app.driver.wait(async () =>
      app.driver.executeScript("return document.readyState === 'complete'"),
    );
    // The shortcut is pressed again until the page has started and opens the switcher; a press
    // while it is open changes nothing.
    return eventually(async () => {
      await opener(app.driver);
      const switcher = await app.driver.wait(
        () => readSwitcher(app.driver),
        500,
      );
      assert.ok(
        switcher.focused,
        "the switcher is open with the focus in its input",
      );
      return switcher;
    }, 10000);
  }

  test("Ctrl+Shift+F opens it on every page with the spaces newest first", async () => {
    for (const pagePath of ["/spaces", "/welcome", "/spaces/open?path=alpha"]) {
      const switcher = await openOn(pagePath);
      assert.deepEqual(switcher.rows, NAMES_NEWEST_FIRST);
      assert.equal(switcher.selected, 0);
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitUntilClosed(app.driver);
    }
  });

  test("Ctrl+F opens it on the spaces list only", async () => {
    await openOn("/spaces", (driver) => pressChord(driver, Key.CONTROL, "f"));
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntilClosed(app.driver);

    await openOn("/welcome");
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntilClosed(app.driver);
    await pressChord(app.driver, Key.CONTROL, "f");
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await readSwitcher(app.driver), null);
  });

  test("typing filters by name ignoring case and blanks around the query", async () => {
    await openOn("/spaces");
    const input = await app.driver.findElement(
      By.css('input[placeholder="Search spaces ..."]'),
    );
    await input.sendKeys("  PLAN ");
    await eventually(async () =>
      assert.deepEqual((await readSwitcher(app.driver)).rows, [
        "Beta Plan",
        "Gamma plan",
      ]),
    );
    await input.sendKeys("xyz");
    await eventually(async () => {
      const switcher = await readSwitcher(app.driver);
      assert.deepEqual(switcher.rows, []);
      assert.equal(switcher.empty, true);
    });
    await input.sendKeys(Key.ENTER);
    await new Promise((resolve) => setTimeout(resolve, 200));
    await waitForPath(app.driver, "/spaces");
    await input.sendKeys(Key.ESCAPE);
    await waitUntilClosed(app.driver);
  });

  test("the arrow keys move the selection within the list and Enter opens the space", async () => {
    await openOn("/spaces");
    const input = await app.driver.findElement(
      By.css('input[placeholder="Search spaces ..."]'),
    );
    await input.sendKeys(Key.ARROW_UP);
    assert.equal((await readSwitcher(app.driver)).selected, 0);
    for (let step = 0; step < NAMES_NEWEST_FIRST.length + 2; step++) {
      await input.sendKeys(Key.ARROW_DOWN);
    }
    assert.equal(
      (await readSwitcher(app.driver)).selected,
      NAMES_NEWEST_FIRST.length - 1,
    );
    await input.sendKeys(Key.ARROW_UP, Key.ARROW_UP);
    assert.equal(
      (await readSwitcher(app.driver)).selected,
      NAMES_NEWEST_FIRST.length - 3,
    );
    await input.sendKeys(Key.ENTER);
    const chosen = NAMES_NEWEST_FIRST.at(-3);
    await waitForPath(
      app.driver,
      `/spaces/open?path=${encodeURIComponent(chosen)}`,
    );
    await waitUntilClosed(app.driver);
  });

  test("a click on a row opens that space; a click on the backdrop closes", async () => {
    await openOn("/spaces");
    await app.driver
      .findElement(
        By.xpath("//*[contains(@class,'item')][normalize-space()='delta']"),
      )
      .click();
    await waitForPath(app.driver, "/spaces/open?path=delta");
    await waitUntilClosed(app.driver);

    await openOn("/spaces");
    const input = await app.driver.findElement(
      By.css('input[placeholder="Search spaces ..."]'),
    );
    await input.click();
    assert.notEqual(
      await readSwitcher(app.driver),
      null,
      "a click inside the panel keeps it open",
    );
    await app.driver.actions().move({ x: 5, y: 5 }).click().perform();
    await waitUntilClosed(app.driver);
  });

  test("the shortcut again while open keeps the query and selection", async () => {
    await openOn("/spaces");
    const input = await app.driver.findElement(
      By.css('input[placeholder="Search spaces ..."]'),
    );
    await input.sendKeys("a", Key.ARROW_DOWN);
    await openWithShortcut(app.driver);
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(await input.getAttribute("value"), "a");
    assert.equal((await readSwitcher(app.driver)).selected, 1);
    await input.sendKeys(Key.ESCAPE);
    await waitUntilClosed(app.driver);
  });
});
