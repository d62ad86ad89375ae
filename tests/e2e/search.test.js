import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  placeSpaces,
  pressChord,
  waitForPath,
} from "./support/app.js";

const SPACE_NAME = "Search notes";
const SPACE_PATH = `/spaces/open?path=${encodeURIComponent(SPACE_NAME)}`;
const FIELD = 'input[placeholder="Search ..."]';

const paragraph = (text) => ({
  type: "paragraph",
  content: [{ type: "text", text }],
});
const filler = (count) =>
  Array.from({ length: count }, (_, i) => paragraph(`Filler line ${i + 1}`));

// Three matches of "alpha", the last one far down the page, with more text below it so that
// the window can bring it to its middle.
const DOCUMENT = {
  type: "doc",
  content: [
    paragraph("Alpha comes first"),
    paragraph("then beta and ALPHA"),
    ...filler(60),
    paragraph("the last alpha"),
    ...filler(60),
  ],
};

// So many matches of "entry" that the editor only highlights those in and near the window.
const LONG_SPACE_NAME = "Long list";
const LONG_SPACE_PATH = `/spaces/open?path=${encodeURIComponent(LONG_SPACE_NAME)}`;
const LONG_DOCUMENT = {
  type: "doc",
  content: Array.from({ length: 1500 }, (_, i) =>
    paragraph(`Entry ${i + 1} of the long list`),
  ),
};

/**
 * The paragraphs of the editor inside the window, as the number of them and how many of those
 * show no highlighted match.
 */
function paragraphsOnScreen(driver) {
  return driver.executeScript(`
    const onScreen = [...document.querySelectorAll(".tiptap p")].filter((element) => {
      const rect = element.getBoundingClientRect();
      return rect.bottom > 0 && rect.top < window.innerHeight;
    });
    return {
      count: onScreen.length,
      plain: onScreen.filter(
        (element) => !element.querySelector(".search-match, .search-match-active"),
      ).length,
    };`);
}

/** What the user sees of the search: the panel, its counter and the highlighted matches. */
function readSearch(driver) {
  return driver.executeScript(`
    const field = document.querySelector('${FIELD}');
    const panel = field && field.closest(".panel");
    return {
      open: Boolean(panel),
      focused: Boolean(field) && document.activeElement === field,
      value: field ? field.value : null,
      counter: panel ? panel.querySelector(".count").textContent.trim() : null,
      matches: document.querySelectorAll(".tiptap .search-match").length,
      active: [...document.querySelectorAll(".tiptap .search-match-active")]
        .map((element) => element.textContent),
    };`);
}

/** How far the active match's vertical centre is from the window's middle, in pixels. */
function activeMatchOffCentre(driver) {
  return driver.executeScript(`
    const active = document.querySelector(".tiptap .search-match-active");
    const rect = active.getBoundingClientRect();
    return Math.abs((rect.top + rect.bottom) / 2 - window.innerHeight / 2);`);
}

const press = (driver, ...keys) =>
  driver
    .actions()
    .sendKeys(...keys)
    .perform();

async function expectSearch(driver, expected) {
  await eventually(async () => {
    const seen = await readSearch(driver);
    for (const [field, value] of Object.entries(expected)) {
      assert.deepEqual(
        seen[field],
        value,
        `${field} in ${JSON.stringify(seen)}`,
      );
    }
  }, 3000);
}

describe("searching in a space", () => {
  let sandbox;
  let app;

  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, {
      [SPACE_NAME]: JSON.stringify(DOCUMENT),
      [LONG_SPACE_NAME]: JSON.stringify(LONG_DOCUMENT),
    });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });

  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  /** Opens the space and waits until its editor can be typed into. */
  async function openSpace(spacePath = SPACE_PATH) {
    await app.driver.get(`${origin}${spacePath}`);
    await app.driver.wait(
      () =>
        app.driver.executeScript(
          "return document.querySelector('.tiptap')?.isContentEditable ?? false",
        ),
      10000,
      "the editor did not appear",
    );
  }

  /** Presses Ctrl+F until the page has started and the panel opens. */
  async function openPanel() {
    await eventually(async () => {
      await pressChord(app.driver, Key.CONTROL, "f");
      await expectSearch(app.driver, { open: true, focused: true });
    }, 10000);
  }

  async function typeQuery(text) {
    await app.driver.findElement(By.css(FIELD)).sendKeys(text);
  }

  test("typing a query counts and highlights the matches, ignoring case", async () => {
    await openSpace();
    await openPanel();
    await expectSearch(app.driver, {
      value: "",
      counter: "",
      matches: 0,
      active: [],
    });
    await typeQuery("alpha");
    await expectSearch(app.driver, {
      counter: "1 / 3",
      matches: 2,
      active: ["Alpha"],
    });
    await typeQuery("x");
    await expectSearch(app.driver, {
      counter: "No results",
      matches: 0,
      active: [],
    });
    await press(app.driver, Key.BACK_SPACE);
    await expectSearch(app.driver, { counter: "1 / 3" });
    await press(app.driver, Key.ESCAPE);
    await expectSearch(app.driver, { open: false });
  });

  test("Enter and Shift+Enter step through the matches and wrap around", async () => {
    await openSpace();
    await openPanel();
    await typeQuery("alpha");
    await expectSearch(app.driver, { counter: "1 / 3" });
    await press(app.driver, Key.ENTER);
    await expectSearch(app.driver, { counter: "2 / 3", active: ["ALPHA"] });
    await press(app.driver, Key.ENTER);
    await expectSearch(app.driver, { counter: "3 / 3", active: ["alpha"] });
    await eventually(
      async () => assert.ok((await activeMatchOffCentre(app.driver)) < 30),
      3000,
    );
    await press(app.driver, Key.ENTER);
    await expectSearch(app.driver, { counter: "1 / 3", active: ["Alpha"] });
    await pressChord(app.driver, Key.SHIFT, Key.ENTER);
    await expectSearch(app.driver, { counter: "3 / 3", active: ["alpha"] });
    await app.driver
      .findElement(By.css('button[title="Previous (Shift+Enter)"]'))
      .click();
    await expectSearch(app.driver, { counter: "2 / 3" });
    await app.driver
      .findElement(By.css('button[title="Next (Enter)"]'))
      .click();
    await expectSearch(app.driver, { counter: "3 / 3" });
    await app.driver
      .findElement(By.css('button[title="Close (Escape)"]'))
      .click();
    await expectSearch(app.driver, { open: false, matches: 0, active: [] });
  });

  test("an edit that adds a match starts again at the first match", async () => {
    await openSpace();
    await openPanel();
    await typeQuery("beta");
    await expectSearch(app.driver, { counter: "1 / 1" });
    const editor = await app.driver.findElement(By.css(".tiptap"));
    await editor.click();
    await pressChord(app.driver, Key.CONTROL, Key.HOME);
    await press(app.driver, "beta ");
    await expectSearch(app.driver, {
      counter: "1 / 2",
      matches: 1,
      active: ["beta"],
    });
    await press(app.driver, Key.ESCAPE);
    await expectSearch(app.driver, { open: false });
  });

  test("Escape in the editor closes the search, a second Escape leaves the space", async () => {
    await openSpace();
    await openPanel();
    await typeQuery("alpha");
    await expectSearch(app.driver, { counter: "1 / 3" });
    await app.driver.findElement(By.css(".tiptap")).click();
    await pressChord(app.driver, Key.CONTROL, "f");
    await new Promise((resolve) => setTimeout(resolve, 200));
    await expectSearch(app.driver, {
      open: true,
      focused: false,
      value: "alpha",
    });

    await press(app.driver, Key.ESCAPE);
    await expectSearch(app.driver, { open: false, matches: 0, active: [] });
    await new Promise((resolve) => setTimeout(resolve, 300));
    await waitForPath(app.driver, SPACE_PATH);

    await openPanel();
    await expectSearch(app.driver, {
      value: "",
      counter: "",
      matches: 0,
      active: [],
    });
    await press(app.driver, Key.ESCAPE);
    await expectSearch(app.driver, { open: false });
    await waitForPath(app.driver, SPACE_PATH);

    await app.driver.findElement(By.css(".tiptap")).click();
    await press(app.driver, Key.ESCAPE);
    await waitForPath(app.driver, "/spaces");
  });

  test("in a long space the matches on screen are highlighted wherever the window is scrolled", async () => {
    await openSpace(LONG_SPACE_PATH);
    await openPanel();
    await typeQuery("entry");
    await expectSearch(app.driver, { counter: "1 / 1500", active: ["Entry"] });
    const expectAllHighlighted = () =>
      eventually(async () => {
        const seen = await paragraphsOnScreen(app.driver);
        assert.ok(seen.count > 5, `paragraphs on screen: ${seen.count}`);
        assert.equal(seen.plain, 0, "paragraphs on screen without a highlight");
      }, 3000);
    await expectAllHighlighted();

    await app.driver.executeScript(
      "window.scrollTo(0, document.body.scrollHeight / 2)",
    );
    await expectAllHighlighted();
    await app.driver.executeScript(
      "window.scrollTo(0, document.body.scrollHeight)",
    );
    await expectAllHighlighted();

    await app.driver.findElement(By.css(FIELD)).click();
    await pressChord(app.driver, Key.SHIFT, Key.ENTER);
    await expectSearch(app.driver, {
      counter: "1500 / 1500",
      active: ["Entry"],
    });
    await press(app.driver, Key.ENTER);
    await expectSearch(app.driver, { counter: "1 / 1500", active: ["Entry"] });
    await eventually(async () => {
      const scrolled = await app.driver.executeScript("return window.scrollY");
      assert.equal(scrolled, 0, "the window is not back at the first match");
    }, 5000);
    await expectAllHighlighted();
    await press(app.driver, Key.ESCAPE);
    await expectSearch(app.driver, { open: false, matches: 0, active: [] });
  });
});
