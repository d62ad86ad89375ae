import assert from "node:assert/strict";
import { rm, truncate, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  invokeHost,
  launch,
  origin,
  placeSpaceFiles,
  pressChord,
  runningPrograms,
  waitForPath,
} from "./support/app.js";
import {
  blockTexts,
  openSpace,
  readSpace,
  type,
} from "./support/space-page.js";

const OVERLAY_INPUT = 'input[placeholder="Search the text of all spaces ..."]';
const PANEL_FIELD = 'input[placeholder="Search ..."]';

const paragraph = (text) => ({
  type: "paragraph",
  content: [{ type: "text", text }],
});
const documentOf = (...texts) =>
  JSON.stringify({ type: "doc", content: texts.map(paragraph) });
const filler = (count) =>
  Array.from({ length: count }, (_, i) => `Filler line ${i + 1}`);

// "otter" twice in Rivers, once (far down the page) in Animals, never in Recipes.
const SPACES = [
  {
    file: "Rivers.json",
    contents: documentOf("An Otter swims", "and another otter dives"),
  },
  {
    file: "Animals.json",
    contents: documentOf(...filler(60), "the sea otter floats", ...filler(60)),
  },
  { file: "Recipes.json", contents: documentOf("Bread and butter") },
];

/** What the overlay shows: null when closed, else its rows, notes and selection. */
function readOverlay(driver) {
  return driver.executeScript(`
    const input = document.querySelector('${OVERLAY_INPUT}');
    if (!input) return null;
    const panel = input.closest(".space-search");
    const rows = [...panel.querySelectorAll(".item")];
    return {
      focused: document.activeElement === input,
      rows: rows.map((row) => ({
        name: row.querySelector(".name").textContent,
        matches: row.querySelector(".matches").textContent,
        snippet: row.querySelector(".snippet").textContent.trim(),
        marked: row.querySelector(".snippet mark").textContent,
      })),
      selected: rows.findIndex((row) => row.classList.contains("selected")),
      notes: [...panel.querySelectorAll(".note")].map((note) => note.textContent),
    };`);
}

/** What the user sees of the in-space search panel and its active match. */
function readInSpaceSearch(driver) {
  return driver.executeScript(`
    const field = document.querySelector('${PANEL_FIELD}');
    const active = document.querySelector(".tiptap .search-match-active");
    const rect = active && active.getBoundingClientRect();
    return {
      value: field ? field.value : null,
      counter: field ? field.closest(".panel").querySelector(".count").textContent : null,
      active: active ? active.textContent : null,
      offsetFromMiddle: rect ? (rect.top + rect.bottom) / 2 - window.innerHeight / 2 : null,
    };`);
}

const pressEscape = (driver) => driver.actions().sendKeys(Key.ESCAPE).perform();

async function waitUntilClosed(driver) {
  await driver.wait(
    async () => (await readOverlay(driver)) === null,
    2000,
    "the search overlay stayed open",
  );
}

/** Loads `pagePath` and opens the search overlay on it. */
async function openOn(driver, pagePath) {
  await driver.get(`${origin}${pagePath}`);
  await driver.wait(async () =>
    driver.executeScript("return document.readyState === 'complete'"),
  );
  // The shortcut is pressed again until the page has started and opens the overlay; a press
  // while it is open changes nothing.
  await eventually(async () => {
    await pressChord(driver, Key.CONTROL, Key.SHIFT, "G");
    const overlay = await driver.wait(() => readOverlay(driver), 500);
    assert.ok(overlay.focused, "the overlay has the focus in its input");
  }, 10000);
}

/** Types `query` into the open overlay and waits until its answer is shown. */
async function search(driver, query, isAnswer) {
  await driver.actions().sendKeys(query).perform();
  return eventually(async () => {
    const overlay = await readOverlay(driver);
    assert.ok(isAnswer(overlay), JSON.stringify(overlay));
    return overlay;
  }, 10000);
}

describe("searching the text of every space", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    const now = Date.now() / 1000;
    await placeSpaceFiles(
      sandbox,
      SPACES.map((space, index) => ({ ...space, modified: now - index * 60 })),
    );
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("a word in two of three spaces lists both, most matches first, with snippets", async () => {
    await openOn(app.driver, "/spaces");
    assert.deepEqual((await readOverlay(app.driver)).rows, []);
    const overlay = await search(
      app.driver,
      "otter",
      (shown) => shown.rows.length === 2,
    );
    const [rivers, animals] = overlay.rows;
    assert.deepEqual(rivers, {
      name: "Rivers",
      matches: "2 matches",
      snippet: "An Otter swims and another otter dives",
      marked: "Otter",
    });
    assert.equal(animals.name, "Animals");
    assert.equal(animals.matches, "1 match");
    assert.equal(animals.marked, "otter");
    // Text around a match far into a space is cut on both sides.
    assert.match(
      animals.snippet,
      /^….* Filler line 60 the sea otter floats Filler line 1 .*…$/,
    );
    assert.equal(overlay.selected, 0);

    await search(app.driver, " xyz", (shown) =>
      shown.notes.includes("No space contains this text"),
    );
    await pressEscape(app.driver);
    await waitUntilClosed(app.driver);
  });

  test("Enter opens the space with the in-space search on the query and the match centred", async () => {
    await openOn(app.driver, "/spaces");
    await search(app.driver, "sea otter", (shown) => shown.rows.length === 1);
    await app.driver.actions().sendKeys(Key.ENTER).perform();
    await waitForPath(app.driver, "/spaces/open?path=Animals");
    await waitUntilClosed(app.driver);
    await eventually(async () => {
      const shown = await readInSpaceSearch(app.driver);
      assert.equal(shown.value, "sea otter");
      assert.equal(shown.counter, "1 / 1");
      assert.equal(shown.active, "sea otter");
      assert.ok(
        Math.abs(shown.offsetFromMiddle) < 20,
        `the match is ${shown.offsetFromMiddle}px from the middle`,
      );
    });
  });

  test("a click on a row opens that space at its match", async () => {
    await openOn(app.driver, "/spaces");
    await search(app.driver, "otter", (shown) => shown.rows.length === 2);
    const rows = await app.driver.findElements({ css: ".space-search .item" });
    await rows[0].click();
    await waitForPath(app.driver, "/spaces/open?path=Rivers");
    await eventually(async () => {
      const shown = await readInSpaceSearch(app.driver);
      assert.equal(shown.value, "otter");
      assert.equal(shown.counter, "1 / 2");
      assert.equal(shown.active, "Otter");
    });
  });

  test("a space rewritten on disk is found by its new text, and a deleted one disappears", async () => {
    await app.driver.get(`${origin}/spaces`);
    await writeFile(
      path.join(sandbox.spaces, "Recipes.json"),
      documentOf("Bread, butter and an otter-shaped cake"),
    );
    await rm(path.join(sandbox.spaces, "Rivers.json"));
    await openOn(app.driver, "/spaces");
    const overlay = await search(app.driver, "otter", (shown) =>
      shown.rows.some((row) => row.name === "Recipes"),
    );
    assert.deepEqual(
      overlay.rows.map((row) => row.name),
      ["Recipes", "Animals"],
    );
    await pressEscape(app.driver);
    await waitUntilClosed(app.driver);
  });

  test("Escape closes the overlay and the in-space search first, then leaves the space", async () => {
    await app.driver.get(`${origin}/spaces/open?path=Animals`);
    await eventually(async () => {
      await pressChord(app.driver, Key.CONTROL, "f");
      assert.notEqual((await readInSpaceSearch(app.driver)).value, null);
    }, 10000);
    await pressChord(app.driver, Key.CONTROL, Key.SHIFT, "G");
    await app.driver.wait(() => readOverlay(app.driver), 2000);

    await pressEscape(app.driver);
    await waitUntilClosed(app.driver);
    assert.equal((await readInSpaceSearch(app.driver)).value, null);
    await waitForPath(app.driver, "/spaces/open?path=Animals");

    await pressEscape(app.driver);
    await waitForPath(app.driver, "/spaces");
  });
});

describe("a space nested too deeply to read as a document", () => {
  const LEVELS = 100000;
  const deep =
    '{"type":"doc","content":[' +
    '{"type":"paragraph","content":['.repeat(LEVELS) +
    '{"type":"text","text":"abyssal trench"}' +
    "]}".repeat(LEVELS) +
    "]}";
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaceFiles(sandbox, [
      { file: "Deep.json", contents: deep },
      { file: "Shallow.json", contents: documentOf("the abyssal plain") },
    ]);
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("the program stays up and the search finds it by its text", async () => {
    await openOn(app.driver, "/spaces");
    const overlay = await search(
      app.driver,
      "abyssal",
      (shown) => shown.rows.length === 2,
    );
    assert.deepEqual(overlay.rows.map((row) => row.name).sort(), [
      "Deep",
      "Shallow",
    ]);
    assert.equal((await runningPrograms(sandbox)).length, 1);
  });
});

describe("a search index truncated while the program runs", () => {
  const SPACE_COUNT = 300;
  let sandbox;
  const indexFile = () =>
    path.join(sandbox.cache, "org.vellumar.Vellumar", "search-index.sqlite");

  /** Searches through the host until the index is up to date, and returns the answer. */
  const settledSearch = (driver, query) =>
    eventually(async () => {
      const { value, error } = await invokeHost(driver, "search_spaces", {
        query,
      });
      assert.equal(error, undefined);
      assert.equal(value.indexing, null);
      return value;
    }, 20000);

  before(async () => {
    sandbox = await createSandbox();
    await placeSpaceFiles(
      sandbox,
      Array.from({ length: SPACE_COUNT }, (_, i) => ({
        file: `Space ${i}.json`,
        contents: documentOf(`common words of space ${i} `.repeat(40)),
      })),
    );
    // A first run builds the index; closing writes all of it into its file.
    const first = await launch(sandbox);
    await waitForPath(first.driver, "/spaces", 20000);
    await settledSearch(first.driver, "common");
    await first.quit();
  });
  after(() => sandbox.remove());

  test("neither ends the program nor loses the text typed before", async () => {
    const app = await launch(sandbox);
    try {
      await waitForPath(app.driver, "/spaces", 20000);
      const before = await settledSearch(app.driver, "common");
      assert.equal(before.matchingSpaces, SPACE_COUNT);
      await openSpace(app.driver, "Space 7");
      await type(app.driver, "typed first ");
      await truncate(indexFile(), 0);
      await invokeHost(app.driver, "search_spaces", { query: "words" });
      await eventually(async () => {
        const [block] = blockTexts(await readSpace(sandbox, "Space 7"));
        assert.ok(block.endsWith("typed first "), block);
      }, 10000);
      assert.equal((await runningPrograms(sandbox)).length, 1);
    } finally {
      await app.quit();
    }
  });
});
