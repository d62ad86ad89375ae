import assert from "node:assert/strict";
import { mkdir, readFile, readdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { seedDocumentText } from "../../web/routes/seed-document.js";
import {
  createSandbox,
  eventually,
  getStarted,
  launch,
  origin,
  saveScreenshot,
  waitForPath,
  waitForText,
} from "./support/app.js";

const WELCOME_FILE = "Welcome 🎉.json";
const screenshotFolder = path.resolve(
  import.meta.dirname,
  "../../build/screenshots",
);

const PAGE_TEXTS = {
  heading: "Vellumar",
  subtitle: "Welcome to Vellumar, the next and upcoming version of Quillet.",
  features: [
    ["Completely Offline:", "Handle managing your own files"],
    ["Fast:", "Uses system's own native webview"],
    ["Simple:", "No clutter, no unneeded features"],
    ["Easy:", "Takes two seconds to get comfortable with"],
    ["Powerful:", "Supports HTML, Markdown, JSON, and plain text"],
    ["Safe:", "Only one instance is allowed, no session overwrites"],
    [
      "Agile:",
      "Extensive shortcut library to help with navigating all types of settings",
    ],
  ],
  button: "Get started",
  footer: ["Your files will be under", '"~/Documents/Vellumar/Spaces"'],
};

/** The welcome page as the user reads it, from the markup given. */
function readWelcome(driver, markup = null) {
  return driver.executeScript(
    `
    const root = arguments[0] === null
      ? document
      : new DOMParser().parseFromString(arguments[0], "text/html");
    const main = root.querySelector("main");
    const text = (element) => element.textContent.replace(/\\s+/g, " ").trim();
    return {
      heading: text(main.querySelector("h1.fs-700")),
      subtitle: text(main.querySelector("h1 + p")),
      features: [...main.querySelectorAll("ul > li")].map((item) => {
        const label = text(item.querySelector(".bold"));
        return [label, text(item).slice(label.length + 1)];
      }),
      button: text(main.querySelector("button")),
      footer: [...main.querySelectorAll("p.fs-100")].map(text),
    };`,
    markup,
  );
}

async function openWelcome(sandbox) {
  const app = await launch(sandbox);
  await waitForPath(app.driver, "/welcome");
  return app;
}

/** What the editor shows of the seed document. */
function readEditor(driver) {
  return driver.executeScript(`
    const editor = document.querySelector(".ProseMirror");
    return {
      firstHeading: editor.querySelector("h1")?.textContent,
      blocks: editor.children.length,
      tableRows: editor.querySelectorAll("table tr").length,
      tasks: [...editor.querySelectorAll("li[data-checked]")].map(
        (item) => item.dataset.checked === "true",
      ),
      links: [...editor.querySelectorAll("a")].map((link) => link.textContent),
    };`);
}

async function spaceNames(driver) {
  return driver.executeScript(
    "return [...document.querySelectorAll('.spaces-grid .name')].map((name) => name.textContent)",
  );
}

describe("the welcome page", () => {
  test("the first run shows the welcome texts, also in the page's shell", async () => {
    const sandbox = await createSandbox();
    const app = await openWelcome(sandbox);
    try {
      await eventually(async () =>
        assert.deepEqual(await readWelcome(app.driver), PAGE_TEXTS),
      );
      const shell = await app.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         fetch(arguments[0]).then((response) => response.text()).then(done, (error) => done(String(error)));`,
        `${origin}/welcome.html`,
      );
      assert.deepEqual(await readWelcome(app.driver, shell), PAGE_TEXTS);
      await saveScreenshot(path.join(screenshotFolder, "welcome.png"));
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });

  test("Get started makes the folders, writes the welcome space and lists it", async () => {
    const sandbox = await createSandbox();
    const app = await openWelcome(sandbox);
    try {
      await getStarted(app.driver);
      await eventually(async () =>
        assert.deepEqual(await spaceNames(app.driver), ["Welcome 🎉"]),
      );
      await waitForText(app.driver, "main > p", "Last week");
      assert.deepEqual(await readdir(sandbox.spaces), [WELCOME_FILE]);
      assert.equal(
        await readFile(path.join(sandbox.spaces, WELCOME_FILE), "utf8"),
        seedDocumentText(),
      );

      await app.driver
        .findElement(By.xpath("//button[.//p[text()='Welcome 🎉']]"))
        .click();
      await waitForPath(
        app.driver,
        `/spaces/open?path=${encodeURIComponent("Welcome 🎉")}`,
      );
      await eventually(async () =>
        assert.deepEqual(await readEditor(app.driver), {
          firstHeading: "Vellumar",
          blocks: 49,
          tableRows: 7,
          tasks: [true, true, false, false],
          links: [
            "Vellumar Website",
            "Markdown Guide",
            "bold links",
            "links",
            "Click here",
          ],
        }),
      );
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });

  test("an existing Vellumar folder keeps its other contents", async () => {
    const sandbox = await createSandbox();
    const product = path.dirname(sandbox.spaces);
    await mkdir(product, { recursive: true });
    await writeFile(path.join(product, "notes.txt"), "mine");
    const app = await openWelcome(sandbox);
    try {
      await getStarted(app.driver);
      assert.deepEqual((await readdir(product)).sort(), [
        "Spaces",
        "notes.txt",
      ]);
      assert.equal(
        await readFile(path.join(product, "notes.txt"), "utf8"),
        "mine",
      );
      assert.equal(
        await readFile(path.join(sandbox.spaces, WELCOME_FILE), "utf8"),
        seedDocumentText(),
      );
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });

  test("two quick clicks leave one welcome space holding the seed", async () => {
    const sandbox = await createSandbox();
    const app = await openWelcome(sandbox);
    try {
      await eventually(async () => {
        await app.driver.executeScript(`
          const button = [...document.querySelectorAll("button")]
            .find((element) => element.textContent.trim() === "Get started");
          button?.click();
          button?.click();`);
        await waitForPath(app.driver, "/spaces", 500);
      }, 10000);
      await eventually(async () =>
        assert.deepEqual(await spaceNames(app.driver), ["Welcome 🎉"]),
      );
      assert.deepEqual(await readdir(sandbox.spaces), [WELCOME_FILE]);
      assert.equal(
        await readFile(path.join(sandbox.spaces, WELCOME_FILE), "utf8"),
        seedDocumentText(),
      );
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });

  test("going back to the welcome page and on again keeps an edited welcome space", async () => {
    const sandbox = await createSandbox();
    const app = await openWelcome(sandbox);
    const welcomeFile = path.join(sandbox.spaces, WELCOME_FILE);
    const edited =
      '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"mine"}]}]}';
    try {
      await getStarted(app.driver);
      await writeFile(welcomeFile, edited);

      await app.driver.navigate().back();
      await waitForPath(app.driver, "/welcome");
      await getStarted(app.driver);
      assert.equal(await readFile(welcomeFile, "utf8"), edited);

      await app.driver.get(`${origin}/welcome`);
      await getStarted(app.driver);
      assert.equal(await readFile(welcomeFile, "utf8"), edited);
      assert.deepEqual(await readdir(sandbox.spaces), [WELCOME_FILE]);
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });
});
