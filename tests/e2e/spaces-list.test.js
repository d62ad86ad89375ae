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
  waitForPath,
} from "./support/app.js";

const DAY = 24 * 60 * 60 * 1000;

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
