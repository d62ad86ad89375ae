import assert from "node:assert/strict";
import { mkdir, readFile, readdir, stat } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  placeSpaceFiles,
  saveScreenshot,
  waitForPath,
} from "./support/app.js";

const DAY = 24 * 60 * 60 * 1000;
const screenshotFolder = path.resolve(
  import.meta.dirname,
  "../../build/screenshots",
);

/** The cards of each group as the user reads them: name and the time-and-size line. */
async function readGroups(driver) {
  return driver.executeScript(`
    const groups = {};
    let heading = null;
    for (const element of document.querySelectorAll("main > *")) {
      if (element.tagName === "P") heading = element.textContent.trim();
      if (element.classList.contains("spaces-grid")) {
        groups[heading] = [...element.children].map((cell) => {
          const name = cell.querySelector(".name");
          return name
            ? { name: name.textContent, meta: cell.querySelector(".meta").innerText.replace(/\\s+/g, " ").trim() }
            : { create: cell.textContent.trim() };
        });
      }
    }
    return groups;`);
}

async function openSpacesList(sandbox) {
  const app = await launch(sandbox);
  await waitForPath(app.driver, "/spaces");
  return app;
}

describe("the spaces list", () => {
  test("an empty spaces folder shows only the create button under Last week", async () => {
    const sandbox = await createSandbox();
    await placeSpaceFiles(sandbox, []);
    const app = await openSpacesList(sandbox);
    try {
      await eventually(async () =>
        assert.deepEqual(await readGroups(app.driver), {
          "Last week": [{ create: "+ Create" }],
        }),
      );
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });

  test("spaces are grouped by age, newest first, with their time and size", async () => {
    const sandbox = await createSandbox();
    const now = Date.now();
    await placeSpaceFiles(sandbox, [
      {
        file: "Recent.json",
        contents: "x".repeat(1536),
        modified: new Date(now - DAY),
      },
      {
        file: "Newest.json",
        contents: "{}",
        modified: new Date(now - 60 * 1000),
      },
      {
        file: "Ancient.json",
        contents: "x".repeat(1048575),
        modified: new Date(now - 40 * DAY),
      },
      { file: "Old.json", contents: "", modified: new Date(now - 10 * DAY) },
    ]);
    const app = await openSpacesList(sandbox);
    try {
      await eventually(async () => {
        const groups = await readGroups(app.driver);
        assert.deepEqual(
          groups["Last week"].map((card) => card.name ?? card.create),
          ["+ Create", "Newest", "Recent"],
        );
        assert.deepEqual(
          groups.Older.map((card) => card.name),
          ["Old", "Ancient"],
        );
        assert.match(
          groups["Last week"][2].meta,
          /^\d{1,2}:\d\d [AP]M \d{1,2}\/\d{1,2}\/\d{4} 1\.5 KB$/,
        );
        assert.match(groups.Older[0].meta, / 0 bytes$/);
        assert.match(groups.Older[1].meta, / 1024\.0 KB$/);
      });
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });

  test("only files ending in .json are spaces, named without that ending", async () => {
    const sandbox = await createSandbox();
    await placeSpaceFiles(sandbox, [
      { file: "a.b.json", contents: "{}" },
      { file: "a.json.json", contents: "{}" },
      { file: "Notes.JSON", contents: "{}" },
      { file: "readme.txt", contents: "" },
    ]);
    await mkdir(path.join(sandbox.spaces, "old.json"));
    const app = await openSpacesList(sandbox);
    try {
      await eventually(async () => {
        const names = (await readGroups(app.driver))["Last week"]
          .filter((card) => card.name !== undefined)
          .map((card) => card.name)
          .sort();
        assert.deepEqual(names, ["a.b", "a.json"]);
      });
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });
});

/**
 * Every card's text that leaves its card's content box, and every word broken
 * across lines although it would fit on one: each as "name: what".
 */
function readCardTextFaults(driver) {
  return driver.executeScript(`
    const faults = [];
    const onOneLine = (range) =>
      new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size === 1;
    for (const card of document.querySelectorAll(".spaces-grid button:has(.name)")) {
      const name = card.querySelector(".name").textContent;
      // A card out of view skips its layout; lay it out for the measure.
      card.style.contentVisibility = "visible";
      const box = card.getBoundingClientRect();
      const style = getComputedStyle(card);
      const left = box.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
      const right = box.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight);
      if (card.scrollWidth > card.clientWidth) faults.push(name + ": the card overflows");
      for (const part of card.querySelectorAll(".name, .meta > span")) {
        const text = part.firstChild;
        const range = document.createRange();
        for (const word of text.data.matchAll(/\\S+/g)) {
          range.setStart(text, word.index);
          range.setEnd(text, word.index + word[0].length);
          const rects = [...range.getClientRects()];
          if (rects.some((rect) => rect.left < left - 0.5 || rect.right > right + 0.5)) {
            faults.push(name + ": " + JSON.stringify(word[0]) + " leaves the card");
          }
          const width = rects.reduce((sum, rect) => sum + rect.width, 0);
          if (!onOneLine(range) && width <= right - left) {
            faults.push(name + ": " + JSON.stringify(word[0]) + " is broken");
          }
        }
      }
    }
    for (const card of document.querySelectorAll(".spaces-grid button")) {
      card.style.contentVisibility = "";
    }
    return faults;`);
}

describe("a narrow window", () => {
  const widths = [320, 480, 640];
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    const now = Date.now();
    await placeSpaceFiles(sandbox, [
      {
        file: "Weekly planning notes for the garden.json",
        contents: "x".repeat(1536),
        modified: new Date(2026, 10, 28, 22, 59),
      },
      {
        file: "Supercalifragilisticexpialidocious.json",
        contents: "x".repeat(1048575),
        modified: new Date(now - 60 * 1000),
      },
      {
        file: "Old recipes.json",
        contents: "x".repeat(123456),
        modified: new Date(2025, 9, 30, 10, 5),
      },
      // Enough cards that the list scrolls, with its scroll bar taking width.
      ...Array.from({ length: 12 }, (_, index) => ({
        file: `Note ${index + 1}.json`,
        contents: "{}",
        modified: new Date(2024, 11, 31, 23, 59 - index),
      })),
    ]);
    app = await openSpacesList(sandbox);
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  for (const width of widths) {
    test(`at ${width} px wide the cards wrap names between words and keep their time and size inside`, async () => {
      const { driver } = app;
      await driver
        .manage()
        .window()
        .setRect({ x: 0, y: 0, width, height: 480 });
      await eventually(async () =>
        assert.deepEqual(
          await driver.executeScript("return [innerWidth, innerHeight]"),
          [width, 480],
        ),
      );
      await eventually(async () => {
        const groups = await readGroups(driver);
        assert.equal(groups.Older?.length, 14);
        assert.deepEqual(await readCardTextFaults(driver), []);
      });
      await saveScreenshot(
        path.join(screenshotFolder, `spaces-list-${width}px.png`),
        { width, height: 480 },
      );
    });
  }
});

describe("creating a space", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaceFiles(sandbox, [
      { file: "Taken.json", contents: '{"type":"doc"}' },
    ]);
    app = await openSpacesList(sandbox);
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  async function startNaming() {
    await app.driver.get(`${origin}/spaces`);
    // Clicked again until the page has started and shows the focused name input.
    return eventually(async () => {
      const [create] = await app.driver.findElements(
        By.xpath("//button[normalize-space()='+ Create']"),
      );
      if (create) await create.click();
      return app.driver.wait(async () => {
        const [input] = await app.driver.findElements(
          By.id("space-name-input"),
        );
        const focused = await app.driver.executeScript(
          "return document.activeElement?.id === 'space-name-input'",
        );
        return focused ? input : null;
      }, 500);
    }, 10000);
  }

  test("a refused name does nothing", async () => {
    for (const name of ["Notes.", "trailing ", "con", "a/b"]) {
      const input = await startNaming();
      await input.sendKeys(name, Key.ENTER);
      await new Promise((resolve) => setTimeout(resolve, 300));
      await waitForPath(app.driver, "/spaces");
      assert.equal(await input.getAttribute("value"), name);
    }
    assert.deepEqual((await readdir(sandbox.spaces)).sort(), ["Taken.json"]);
  });

  test("Close empties the name, and the next opening starts empty and focused", async () => {
    const input = await startNaming();
    await input.sendKeys("draft");
    await app.driver
      .findElement(By.xpath("//button[normalize-space()='Close']"))
      .click();
    const reopened = await startNaming();
    assert.equal(await reopened.getAttribute("value"), "");
  });

  test("a new name creates an empty file and opens its page", async () => {
    const name = "Plan 100% + 🎉";
    const input = await startNaming();
    await input.sendKeys("Plan 100% + ");
    // WebDriver here cannot type characters outside the Basic Multilingual Plane.
    await app.driver.executeScript(
      `arguments[0].value += "🎉"; arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`,
      input,
    );
    await input.sendKeys(Key.ENTER);
    await waitForPath(
      app.driver,
      `/spaces/open?path=${encodeURIComponent(name)}`,
    );
    assert.equal(
      (await stat(path.join(sandbox.spaces, `${name}.json`))).size,
      0,
    );
  });

  test("a taken name keeps the existing space's contents", async () => {
    const input = await startNaming();
    await input.sendKeys("Taken", Key.ENTER);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(
      await readFile(path.join(sandbox.spaces, "Taken.json"), "utf8"),
      '{"type":"doc"}',
    );
  });
});

describe("a long list", () => {
  const count = 300;
  const recentCount = 10;
  const HOUR = 60 * 60 * 1000;
  const nameOf = (index) => `Space ${index}`;
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    const now = Date.now();
    await placeSpaceFiles(
      sandbox,
      Array.from({ length: count }, (_, index) => ({
        file: `${nameOf(index)}.json`,
        contents: "{}",
        modified: new Date(
          now - index * HOUR - (index < recentCount ? 0 : 8 * DAY),
        ),
      })),
    );
    app = await openSpacesList(sandbox);
    await app.driver
      .manage()
      .window()
      .setRect({ x: 0, y: 0, width: 640, height: 480 });
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  /** The names of the cards drawn in each group, in page order, and the focused card's name. */
  function readDrawn(driver) {
    return driver.executeScript(`
      const grids = document.querySelectorAll(".spaces-grid");
      const names = (grid) => [...(grid?.querySelectorAll("[data-space]") ?? [])].map((card) => card.dataset.space);
      return {
        recent: names(grids[0]),
        older: names(grids[1]),
        focused: document.activeElement?.dataset?.space ?? null,
        scrollHeight: document.scrollingElement.scrollHeight,
      };`);
  }

  /** Checks that the drawn cards of each group follow one another in the list's order. */
  function assertInOrder(names, first) {
    const indexes = names.map((name) => Number(name.slice("Space ".length)));
    assert.ok(indexes.length > 0);
    indexes.forEach((index, offset) =>
      assert.equal(index, indexes[0] + offset),
    );
    if (first !== undefined) assert.equal(indexes[0], first);
  }

  test("draws only the cards near the window, in order, and scrolls to the last one, which Enter opens", async () => {
    const { driver } = app;
    const atTop = await eventually(async () => {
      const drawn = await readDrawn(driver);
      assert.ok(drawn.recent.length === recentCount);
      assert.ok(drawn.older.length > 0 && drawn.older.length < 100);
      assertInOrder(drawn.older, recentCount);
      return drawn;
    });
    await driver.executeScript(
      "scrollTo(0, document.scrollingElement.scrollHeight)",
    );
    const last = await eventually(async () => {
      const [card] = await driver.findElements(
        By.css(`[data-space="${nameOf(count - 1)}"]`),
      );
      assert.ok(card, "the last card is drawn");
      const inView = await driver.executeScript(
        "const box = arguments[0].getBoundingClientRect(); return box.top >= 0 && box.bottom <= innerHeight",
        card,
      );
      assert.ok(inView, "the last card is in view");
      const drawn = await readDrawn(driver);
      assert.deepEqual(drawn.recent, []);
      assertInOrder(drawn.older);
      assert.equal(drawn.older.at(-1), nameOf(count - 1));
      return card;
    });
    // The grid keeps its height when other rows are drawn in place of the first ones.
    assert.ok(
      Math.abs((await readDrawn(driver)).scrollHeight - atTop.scrollHeight) <
        100,
    );
    // In the last row's own column: 290 older cards in 3 columns end in the second column.
    const [lastLeft, rowStartLeft] = await driver.executeScript(
      `const cards = [...document.querySelectorAll("[data-space]")];
       return [cards.at(-1).getBoundingClientRect().left, cards.at(-2).getBoundingClientRect().left];`,
    );
    assert.ok(lastLeft > rowStartLeft);
    await driver.executeScript("arguments[0].focus()", last);
    await last.sendKeys(Key.ENTER);
    await waitForPath(
      driver,
      `/spaces/open?path=${encodeURIComponent(nameOf(count - 1))}`,
    );
  });

  for (const width of [320, 480]) {
    test(`at ${width} px wide the end of the list shows the last cards in order`, async () => {
      const { driver } = app;
      await driver
        .manage()
        .window()
        .setRect({ x: 0, y: 0, width, height: 480 });
      await driver.get(`${origin}/spaces`);
      await eventually(async () =>
        assert.ok((await readDrawn(driver)).older.length > 0),
      );
      await driver.executeScript(
        "scrollTo({ top: document.scrollingElement.scrollHeight, behavior: 'instant' })",
      );
      await eventually(async () => {
        const inView = await driver.executeScript(
          `const card = document.querySelector('[data-space="${nameOf(count - 1)}"]');
           const box = card?.getBoundingClientRect();
           return box !== undefined && box.top >= 0 && box.bottom <= innerHeight;`,
        );
        assert.ok(inView, "the last card is in view");
        const drawn = await readDrawn(driver);
        assertInOrder(drawn.older);
        assert.equal(drawn.older.at(-1), nameOf(count - 1));
      });
    });
  }

  test("keeps the focused card when it scrolls away, and Tab goes on to the next card", async () => {
    const { driver } = app;
    await driver.get(`${origin}/spaces`);
    const first = await eventually(async () => {
      const [card] = await driver.findElements(
        By.css(`[data-space="${nameOf(recentCount)}"]`),
      );
      assert.ok(card);
      return card;
    });
    await driver.executeScript("arguments[0].focus()", first);
    await driver.executeScript(
      "scrollTo(0, document.scrollingElement.scrollHeight)",
    );
    await eventually(async () => {
      const drawn = await readDrawn(driver);
      assert.ok(drawn.older.includes(nameOf(count - 1)));
      assert.equal(drawn.focused, nameOf(recentCount));
    });
    await driver.actions().sendKeys(Key.TAB).perform();
    await eventually(async () =>
      assert.equal((await readDrawn(driver)).focused, nameOf(recentCount + 1)),
    );
    await driver
      .actions()
      .keyDown(Key.SHIFT)
      .sendKeys(Key.TAB)
      .keyUp(Key.SHIFT)
      .perform();
    await driver
      .actions()
      .keyDown(Key.SHIFT)
      .sendKeys(Key.TAB)
      .keyUp(Key.SHIFT)
      .perform();
    await eventually(async () =>
      assert.equal((await readDrawn(driver)).focused, nameOf(recentCount - 1)),
    );
  });
});
