import assert from "node:assert/strict";
import { readFile, readdir } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  placeSpaces,
  waitForPath,
} from "./support/app.js";
import {
  AUTOSAVE_WAIT_MS,
  acceptAlert,
  blockTexts,
  documentOf,
  openSpace,
  pause,
  readSpace,
  spaceUrlPath,
  type,
  waitForEditorFocus,
} from "./support/space-page.js";
import { seedDocumentText } from "../../web/routes/seed-document.js";

/** Clicks a paragraph of the editor after bringing it to the middle of the window. */
async function clickParagraph(driver, text) {
  const paragraph = await driver.findElement(
    By.xpath(`//p[normalize-space()='${text}']`),
  );
  await driver.executeScript(
    "arguments[0].scrollIntoView({ block: 'center', behavior: 'instant' })",
    paragraph,
  );
  await paragraph.click();
}

/** Where the caret is: the text of the block holding it and its offset there. */
function readCaret(driver) {
  return driver.executeScript(`
    const selection = window.getSelection();
    if (!selection.rangeCount) return null;
    const block = selection.anchorNode.nodeType === Node.TEXT_NODE
      ? selection.anchorNode.parentElement.closest("p")
      : selection.anchorNode.closest?.("p");
    return { block: block?.textContent ?? null, offset: selection.anchorOffset };`);
}

/** Collects what the page writes to the console as errors from now on. */
function watchConsoleErrors(driver) {
  return driver.executeScript(`
    window.loggedErrors = [];
    const original = console.error;
    console.error = (...args) => {
      window.loggedErrors.push(args.map((arg) => String(arg)).join(" "));
      original(...args);
    };`);
}

const loggedErrors = (driver) =>
  driver.executeScript("return window.loggedErrors");

/** Opens the space menu unless it is open, and returns its rename field. */
async function openMenu(driver) {
  const fieldLocator = By.css('input[placeholder="Rename space ..."]');
  return eventually(async () => {
    const [field] = await driver.findElements(fieldLocator);
    if (field) return field;
    await driver.findElement(By.css(".more-btn")).click();
    return driver.findElement(fieldLocator);
  });
}

async function renameThroughMenu(driver, newName) {
  const field = await openMenu(driver);
  await field.sendKeys(newName, Key.ENTER);
}

const clickMenuButton = (driver, label) =>
  driver
    .findElement(By.xpath(`//button[normalize-space()='${label}']`))
    .click();

// Texts the editor shows converted or not at all: the first save must not
// destroy them.
const NOT_STORED_DOCUMENTS = [
  {
    name: "Broken",
    contents: '{"type":"doc","content":[{"type":"mystery"}]}',
    shownAfterTyping: ["fresh start"],
  },
  {
    name: "Cut off",
    contents: '{"type":"doc","content":[{"type":"paragraph","con',
    shownAfterTyping: [
      '{"type":"doc","content":[{"type":"paragraph","confresh start',
    ],
  },
  {
    name: "Marked text",
    contents: "\uFEFFwords",
    shownAfterTyping: ["wordsfresh start"],
  },
  { name: "Number", contents: "42", shownAfterTyping: ["fresh start"] },
];

describe("the space page", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, {
      Typing: "",
      Back: "",
      Empty: "",
      Long: documentOf(
        ...Array.from({ length: 80 }, (_, index) => `line ${index + 1}`),
      ),
      Switch: documentOf("switch"),
      Other: documentOf("other"),
      ...Object.fromEntries(
        NOT_STORED_DOCUMENTS.map(({ name, contents }) => [name, contents]),
      ),
      "Marked document": `\uFEFF${documentOf("marked")}`,
      "100% + 🎉": documentOf("odd name"),
      Keep: documentOf("keep"),
      Taken: documentOf("taken"),
      Doomed: documentOf("doomed"),
      Exported: documentOf("plain words"),
      Welcome: seedDocumentText(),
    });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("typing is saved to the space's file after a pause", async () => {
    await openSpace(app.driver, "Typing");
    await type(app.driver, "Hello there");
    await pause(AUTOSAVE_WAIT_MS);
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Typing")), [
      "Hello there",
    ]);
  });

  test("back right after typing has the text on disk before the list shows", async () => {
    await openSpace(app.driver, "Back");
    await type(app.driver, "written before leaving");
    await app.driver.findElement(By.css(".back-btn")).click();
    await waitForPath(app.driver, "/spaces");
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Back")), [
      "written before leaving",
    ]);
  });

  test("Escape leaves after writing the change", async () => {
    await openSpace(app.driver, "Back");
    await type(app.driver, Key.END, " and Escape");
    await type(app.driver, Key.ESCAPE);
    await waitForPath(app.driver, "/spaces");
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Back")), [
      "written before leaving and Escape",
    ]);
  });

  test("an empty space puts the caret at the start whatever was recorded", async () => {
    await app.driver.get(`${origin}/spaces`);
    await app.driver.executeScript(
      `localStorage.setItem("space-state-Empty", '{"cursorPos":40,"scrollY":0}')`,
    );
    await openSpace(app.driver, "Empty");
    assert.deepEqual(await readCaret(app.driver), { block: "", offset: 0 });
    await type(app.driver, "first words");
    await pause(AUTOSAVE_WAIT_MS);
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Empty")), [
      "first words",
    ]);
  });

  test("reopening a space restores its caret and scroll position", async () => {
    await openSpace(app.driver, "Long");
    assert.equal((await readCaret(app.driver)).block, "line 80");
    await clickParagraph(app.driver, "line 30");
    await type(app.driver, Key.END, "!");
    await app.driver.executeScript(
      "window.scrollTo({ top: 400, behavior: 'instant' })",
    );
    await app.driver.findElement(By.css(".back-btn")).click();
    await waitForPath(app.driver, "/spaces");

    await openSpace(app.driver, "Long");
    await eventually(async () => {
      assert.deepEqual(await readCaret(app.driver), {
        block: "line 30!",
        offset: "line 30!".length,
      });
      assert.equal(
        await app.driver.executeScript("return window.scrollY"),
        400,
      );
    });
  });

  test("a space that cannot be read shows an alert and returns to the list", async () => {
    await app.driver.get(`${origin}${spaceUrlPath("Missing")}`);
    await acceptAlert(app.driver, "Error loading Space");
    await waitForPath(app.driver, "/spaces");
  });

  test("the space page without a name goes to the list", async () => {
    for (const address of ["/spaces/open", "/spaces/open?path="]) {
      await app.driver.get(`${origin}${address}`);
      await waitForPath(app.driver, "/spaces");
    }
  });

  test("switching spaces with a save waiting writes it to the first space only", async () => {
    await openSpace(app.driver, "Switch");
    await type(app.driver, " edited");
    await app.driver
      .actions()
      .keyDown(Key.CONTROL)
      .keyDown(Key.SHIFT)
      .sendKeys("F")
      .keyUp(Key.SHIFT)
      .keyUp(Key.CONTROL)
      .perform();
    const search = await app.driver.wait(
      until.elementLocated(By.css('input[placeholder="Search spaces ..."]')),
      5000,
    );
    await search.sendKeys("Other", Key.ENTER);
    await waitForPath(app.driver, spaceUrlPath("Other"));
    await waitForEditorFocus(app.driver);
    await pause(AUTOSAVE_WAIT_MS);
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Switch")), [
      "switch edited",
    ]);
    assert.equal(await readSpace(sandbox, "Other"), documentOf("other"));
  });

  for (const { name, contents, shownAfterTyping } of NOT_STORED_DOCUMENTS) {
    test(`a space file that is not a stored document (${name}) is kept beside the space before the first save`, async () => {
      await openSpace(app.driver, name);
      await pause(AUTOSAVE_WAIT_MS);
      assert.equal(await readSpace(sandbox, name), contents);
      await type(app.driver, "fresh start");
      await pause(AUTOSAVE_WAIT_MS);
      assert.equal(
        await readFile(path.join(sandbox.spaces, `${name}.json.bak`), "utf8"),
        contents,
      );
      assert.deepEqual(
        blockTexts(await readSpace(sandbox, name)),
        shownAfterTyping,
      );
    });
  }

  test("a byte-order mark before a document is ignored and leaves no backup", async () => {
    await openSpace(app.driver, "Marked document");
    await type(app.driver, " too");
    await pause(AUTOSAVE_WAIT_MS);
    assert.equal(
      await readSpace(sandbox, "Marked document"),
      documentOf("marked too"),
    );
    const backups = (await readdir(sandbox.spaces)).filter((file) =>
      file.startsWith("Marked document.json."),
    );
    assert.deepEqual(backups, []);
  });

  test("a name with %, + and an emoji opens, saves and renames exactly", async () => {
    await openSpace(app.driver, "100% + 🎉");
    assert.equal(
      await app.driver.findElement(By.css(".space-name")).getText(),
      "100% + 🎉",
    );
    await type(app.driver, " saved");
    await pause(AUTOSAVE_WAIT_MS);
    assert.deepEqual(blockTexts(await readSpace(sandbox, "100% + 🎉")), [
      "odd name saved",
    ]);

    const field = await openMenu(app.driver);
    await field.sendKeys("50% + ");
    await app.driver.executeScript(
      `arguments[0].value += "🚀"; arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`,
      field,
    );
    await field.sendKeys(Key.ENTER);
    await waitForPath(app.driver, spaceUrlPath("50% + 🚀"));
    await eventually(async () =>
      assert.equal(
        await app.driver.findElement(By.css(".space-name")).getText(),
        "50% + 🚀",
      ),
    );
    await eventually(async () =>
      assert.deepEqual(
        await app.driver.findElements(
          By.css('input[placeholder="Rename space ..."]'),
        ),
        [],
        "the menu closes after the rename",
      ),
    );
    const files = await readdir(sandbox.spaces);
    assert.ok(files.includes("50% + 🚀.json"));
    assert.ok(!files.includes("100% + 🎉.json"));
  });

  test("renaming to a taken name shows an alert and changes no file", async () => {
    await openSpace(app.driver, "Keep");
    const before = (await readdir(sandbox.spaces)).sort();
    for (const taken of ["Taken", "Keep"]) {
      await renameThroughMenu(app.driver, taken);
      await acceptAlert(
        app.driver,
        `A space with the name "${taken}" already exists.`,
      );
      await pause(300);
      const field = await app.driver.findElement(
        By.css('input[placeholder="Rename space ..."]'),
      );
      assert.equal(await field.getAttribute("value"), "");
    }
    assert.deepEqual((await readdir(sandbox.spaces)).sort(), before);
    assert.equal(await readSpace(sandbox, "Taken"), documentOf("taken"));
    await waitForPath(app.driver, spaceUrlPath("Keep"));
  });

  test("delete asks first and removes the file only when accepted", async () => {
    await openSpace(app.driver, "Doomed");
    await openMenu(app.driver);
    await clickMenuButton(app.driver, "Delete");
    const question = await app.driver.wait(until.alertIsPresent(), 5000);
    assert.equal(
      await question.getText(),
      'Are you sure you want to delete the space "Doomed"?',
    );
    await question.dismiss();
    assert.equal(await readSpace(sandbox, "Doomed"), documentOf("doomed"));

    await clickMenuButton(app.driver, "Delete");
    await (await app.driver.wait(until.alertIsPresent(), 5000)).accept();
    await waitForPath(app.driver, "/spaces");
    assert.ok(!(await readdir(sandbox.spaces)).includes("Doomed.json"));
  });

  test("export writes the Markdown file into the Exports folder", async () => {
    await openSpace(app.driver, "Exported");
    await watchConsoleErrors(app.driver);
    await openMenu(app.driver);
    await clickMenuButton(app.driver, "Export Markdown File");
    const exported = path.join(
      sandbox.documents,
      "Vellumar",
      "Exports",
      "Exported.md",
    );
    await eventually(async () =>
      assert.equal((await readFile(exported, "utf8")).trim(), "plain words"),
    );
    // This machine has no file manager, so showing the file fails, and says so.
    await acceptAlert(app.driver, "Error exporting markdown file");
    const errors = await loggedErrors(app.driver);
    assert.equal(errors.length, 1);
    assert.match(errors[0], /^Error exporting markdown file: /);
  });

  test("export of the welcome space writes its task items with the blank each begins with", async () => {
    await openSpace(app.driver, "Welcome");
    await openMenu(app.driver);
    await clickMenuButton(app.driver, "Export Markdown File");
    const exported = path.join(
      sandbox.documents,
      "Vellumar",
      "Exports",
      "Welcome.md",
    );
    const taskLines = await eventually(async () => {
      const lines = (await readFile(exported, "utf8")).split("\n");
      const tasks = lines.filter((line) => /^- \[[ x]\]/.test(line));
      assert.equal(tasks.length, 4);
      return tasks;
    });
    assert.deepEqual(taskLines, [
      "- [x]  Write Markdown",
      "- [x]  Check off tasks",
      "- [ ]  Add more later",
      "- [ ]  Share your ideas",
    ]);
    await acceptAlert(app.driver, "Error exporting markdown file");
  });
});

describe("closing the window on a space", () => {
  test("keeps the last edits and the caret for the next start", async () => {
    const sandbox = await createSandbox();
    await placeSpaces(sandbox, { Draft: documentOf("one", "two", "three") });
    let app = await launch(sandbox);
    try {
      await waitForPath(app.driver, "/spaces");
      await openSpace(app.driver, "Draft");
      await clickParagraph(app.driver, "two");
      await type(app.driver, Key.END, " typed just before closing");
      await app.driver.close();
      const written = await eventually(async () => {
        const texts = blockTexts(await readSpace(sandbox, "Draft"));
        assert.equal(texts[1], "two typed just before closing");
        return texts;
      });
      assert.deepEqual(written, [
        "one",
        "two typed just before closing",
        "three",
      ]);
      await app.quit();

      app = await launch(sandbox);
      await waitForPath(app.driver, "/spaces");
      await openSpace(app.driver, "Draft");
      await eventually(async () =>
        assert.deepEqual(await readCaret(app.driver), {
          block: "two typed just before closing",
          offset: "two typed just before closing".length,
        }),
      );
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });
});
