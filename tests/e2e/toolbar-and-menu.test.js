import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key, error as webdriverErrors, until } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  waitForPath,
  placeSpaces,
} from "./support/app.js";
import { waitForEditorFocus } from "./support/space-page.js";
import { readClipboard } from "./support/clipboard.js";

const paragraph = (content) => ({
  type: "paragraph",
  attrs: { textAlign: null },
  content,
});
const text = (value, marks) =>
  marks
    ? { type: "text", marks: marks.map((type) => ({ type })), text: value }
    : { type: "text", text: value };
const documentText = (...blocks) =>
  JSON.stringify({ type: "doc", content: blocks });

const COPY_DOCUMENT = documentText(
  {
    type: "heading",
    attrs: { textAlign: null, level: 1 },
    content: [text("Title")],
  },
  paragraph([text("bold", ["bold"]), text(" text")]),
);

const SPACES = {
  Format: documentText(paragraph([text("plain words")])),
  Links: documentText(paragraph([text("visit here")])),
  Copy: COPY_DOCUMENT,
  Menu: documentText(paragraph([text("menu space")])),
  Keys: documentText(paragraph([text("plain "), text("bold", ["bold"])])),
};

const TOOLBAR = [
  ["Paragraph", "\u00b6"],
  ["Heading 1", "H1"],
  ["Heading 2", "H2"],
  ["Heading 3", "H3"],
  ["Bold", "B"],
  ["Italic", "I"],
  ["Underline", "U"],
  ["Strikethrough", "S"],
  ["Code", "C"],
  ["Link", "\u{1f517}"],
  ["Bullet List", "\u2022"],
  ["Ordered List", "1."],
  ["Task List", "\u2610"],
  ["Align Left", "\u2190"],
  ["Align Right", "\u2192"],
  ["Insert Table", "\u25a1"],
  ["Add Column Before", "\u22a3"],
  ["Add Column After", "\u22a2"],
  ["Delete Column", "\u232b"],
  ["Add Row Before", "\u22a4"],
  ["Add Row After", "\u22a5"],
  ["Delete Row", "\u2326"],
  ["Delete Table", "\u2715"],
  ["Copy as HTML", "HTML"],
  ["Copy as JSON", "JSON"],
  ["Copy as Markdown", "MD"],
  ["Copy as Raw Text", "TXT"],
  ["Clear Formatting", "\u00ac"],
  ["Undo", "\u21b6"],
  ["Redo", "\u21b7"],
];

const SHORTCUTS = [
  ["Ctrl + B", "Bold"],
  ["Ctrl + I", "Italic"],
  ["Ctrl + U", "Underline"],
  ["Ctrl + Shift + S", "Strikethrough"],
  ["Ctrl + Shift + 7", "Ordered List"],
  ["Ctrl + Shift + 8", "Bullet List"],
  ["Ctrl + Alt + 0", "Paragraph"],
  ["Ctrl + Alt + 1", "Heading 1"],
  ["Ctrl + Alt + 2", "Heading 2"],
  ["Ctrl + Alt + 3", "Heading 3"],
  ["Ctrl + Shift + L", "Align Left"],
  ["Ctrl + Shift + R", "Align Right"],
  ["Shift + Enter", "Hard Break"],
  ["Ctrl + Alt + C", "Code Block"],
];

const settingsFile = (sandbox) =>
  path.join(sandbox.data, "org.vellumar.Vellumar", "settings.json");

/** The editor's markup and the titles of the toolbar's selected buttons. */
function readEditor(driver) {
  return driver.executeScript(`
    const toolbar = document.querySelector(".toolbar");
    return {
      html: document.querySelector(".ProseMirror").innerHTML,
      selected: toolbar
        ? [...toolbar.querySelectorAll("button.selected")].map((button) => button.title)
        : null,
    };`);
}

/** Whether the menu is shown, with its texts as the user reads them. */
function readMenu(driver) {
  return driver.executeScript(`
    const menu = document.querySelector(".menu");
    if (!menu) return null;
    const input = menu.querySelector('input[placeholder="Rename space ..."]');
    return {
      header: menu.querySelector(".top").innerText.trim(),
      labels: [...menu.querySelectorAll(".label")].map((label) => label.textContent.trim()),
      buttons: [...menu.querySelectorAll("section button")].map((button) => button.textContent.trim()),
      shortcuts: [...menu.querySelectorAll("li")].map((row) =>
        [row.querySelector("kbd").textContent, row.querySelector(".action").textContent]),
      renameText: input.value,
    };`);
}

async function pressChord(driver, modifier, key) {
  await driver
    .actions()
    .keyDown(modifier)
    .sendKeys(key)
    .keyUp(modifier)
    .perform();
}

async function clickToolbarButton(driver, title) {
  await driver.findElement(By.css(`.toolbar button[title="${title}"]`)).click();
}

/** Focuses the editor and selects its whole document. */
async function selectAll(driver) {
  await driver.findElement(By.css(".ProseMirror")).click();
  await pressChord(driver, Key.CONTROL, "a");
}

async function pauseThenSelectAll(driver) {
  await new Promise((resolve) => setTimeout(resolve, 600));
  await selectAll(driver);
}

/** Puts the text caret inside the editor's first paragraph. */
async function placeCaret(driver) {
  await driver.findElement(By.css(".ProseMirror p")).click();
}

async function noDialogIsOpen(driver) {
  await assert.rejects(
    driver.switchTo().alert(),
    webdriverErrors.NoSuchAlertError,
  );
}

describe("the formatting toolbar and the space menu", () => {
  let sandbox;
  let app;

  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, SPACES);
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  /** Opens the space and waits until its editor and, when asked, its toolbar have started. */
  async function openSpace(name, { toolbar = true } = {}) {
    await app.driver.get(`${origin}/spaces/open?path=${name}`);
    await eventually(async () => {
      const state = await readEditor(app.driver);
      if (toolbar) {
        assert.ok(
          state.selected?.includes("Paragraph"),
          "the toolbar shows the caret's block",
        );
      }
    }, 10000);
  }

  async function openMenu() {
    await eventually(async () => {
      await app.driver.findElement(By.css(".more-btn")).click();
      assert.ok(await readMenu(app.driver), "the menu is open");
    }, 5000);
  }

  async function waitUntilMenuClosed() {
    await app.driver.wait(
      async () => (await readMenu(app.driver)) === null,
      2000,
      "the menu stayed open",
    );
  }

  test("the toolbar shows its thirty buttons and marks the formats at the caret", async () => {
    await openSpace("Format");
    const buttons = await app.driver.executeScript(
      `return [...document.querySelectorAll(".toolbar button")].map((button) => [button.title, button.textContent.trim()]);`,
    );
    assert.deepEqual(buttons, TOOLBAR);

    // Each step: how the text is selected first, the button, the markup it gives, and the buttons
    // then shown selected (not checked after undo and redo, which move the selection).
    const LIST =
      '<ul class="tight" data-tight="true"><li><p style="text-align: left;"><strong>plain words</strong></p></li></ul>';
    const CLEARED = "<p>plain words</p>";
    const steps = [
      [
        selectAll,
        "Bold",
        "<p><strong>plain words</strong></p>",
        ["Paragraph", "Bold"],
      ],
      [
        null,
        "Heading 2",
        "<h2><strong>plain words</strong></h2>",
        ["Heading 2", "Bold"],
      ],
      [
        null,
        "Heading 2",
        "<p><strong>plain words</strong></p>",
        ["Paragraph", "Bold"],
      ],
      [
        null,
        "Align Left",
        '<p style="text-align: left;"><strong>plain words</strong></p>',
        ["Paragraph", "Bold", "Align Left"],
      ],
      [
        placeCaret,
        "Bullet List",
        LIST,
        ["Paragraph", "Bold", "Bullet List", "Align Left"],
      ],
      // Changes less than half a second apart are undone together.
      [pauseThenSelectAll, "Clear Formatting", CLEARED, ["Paragraph"]],
      [null, "Undo", LIST, null],
      [null, "Redo", CLEARED, null],
    ];
    for (const [select, title, html, selected] of steps) {
      await select?.(app.driver);
      await clickToolbarButton(app.driver, title);
      await eventually(async () => {
        const state = await readEditor(app.driver);
        assert.equal(state.html, html, title);
        if (selected) assert.deepEqual(state.selected, selected, title);
      });
    }

    await selectAll(app.driver);
    await eventually(async () =>
      assert.deepEqual((await readEditor(app.driver)).selected, ["Paragraph"]),
    );
    const look = await app.driver.executeScript(`
      const style = (title) => getComputedStyle(document.querySelector('.toolbar button[title="' + title + '"]'));
      return {
        selected: [style("Paragraph").backgroundColor, style("Paragraph").color],
        plain: [style("Italic").backgroundColor, style("Italic").color],
      };`);
    assert.deepEqual(look, {
      selected: ["rgb(161, 161, 161)", "rgb(0, 0, 0)"],
      plain: ["rgb(0, 0, 0)", "rgb(161, 161, 161)"],
    });
  });

  test("the toolbar follows the caret and the formats given with the keyboard", async () => {
    await openSpace("Keys");
    await waitForEditorFocus(app.driver);
    const headingChord = (driver) =>
      driver
        .actions()
        .keyDown(Key.CONTROL)
        .keyDown(Key.ALT)
        .sendKeys("1")
        .keyUp(Key.ALT)
        .keyUp(Key.CONTROL)
        .perform();
    const typeKeys =
      (...keys) =>
      (driver) =>
        driver
          .actions()
          .sendKeys(...keys)
          .perform();
    // Each step: the keys, the markup they give and the buttons then shown selected.
    const steps = [
      [() => {}, "<p>plain <strong>bold</strong></p>", ["Paragraph", "Bold"]],
      [
        typeKeys("er"),
        "<p>plain <strong>bolder</strong></p>",
        ["Paragraph", "Bold"],
      ],
      [
        (driver) => pressChord(driver, Key.CONTROL, "b"),
        "<p>plain <strong>bolder</strong></p>",
        ["Paragraph"],
      ],
      [typeKeys(" x"), "<p>plain <strong>bolder</strong> x</p>", ["Paragraph"]],
      [headingChord, "<h1>plain <strong>bolder</strong> x</h1>", ["Heading 1"]],
      [
        (driver) => pressChord(driver, Key.CONTROL, "b"),
        "<h1>plain <strong>bolder</strong> x</h1>",
        ["Heading 1", "Bold"],
      ],
    ];
    for (const [press, html, selected] of steps) {
      await press(app.driver);
      await eventually(async () => {
        const state = await readEditor(app.driver);
        assert.equal(state.html, html);
        assert.deepEqual(state.selected, selected, html);
      });
    }
  });

  test("the link button asks for an address and takes only web, mail and phone addresses", async () => {
    await openSpace("Links");
    const linkedHref = () =>
      app.driver.executeScript(
        `return document.querySelector(".ProseMirror a")?.getAttribute("href") ?? null;`,
      );

    /** Clicks "Link" over the whole text and answers the prompt; returns the alert, if any. */
    async function answerLinkPrompt(answer) {
      await selectAll(app.driver);
      await clickToolbarButton(app.driver, "Link");
      const prompt = await app.driver.wait(until.alertIsPresent(), 2000);
      assert.equal(await prompt.getText(), "Enter URL");
      if (answer === null) {
        await prompt.dismiss();
      } else {
        if (answer !== "") await prompt.sendKeys(answer);
        await prompt.accept();
      }
      const alert = await app.driver
        .wait(until.alertIsPresent(), 300)
        .catch(() => null);
      if (alert === null) return null;
      const message = await alert.getText();
      await alert.accept();
      return message;
    }

    for (const [answer, href] of [
      ["  EXAMPLE.com ", "https://example.com/"],
      ["HTTP://Example.COM/Page", "http://example.com/Page"],
      ["MailTo:Someone@Example.com", "MailTo:Someone@Example.com"],
      ["tel:+15550100", "tel:+15550100"],
    ]) {
      assert.equal(await answerLinkPrompt(answer), null, answer);
      await eventually(async () => assert.equal(await linkedHref(), href));

      // With the link selected, the button removes it without asking.
      await eventually(async () =>
        assert.ok((await readEditor(app.driver)).selected.includes("Link")),
      );
      await clickToolbarButton(app.driver, "Link");
      await noDialogIsOpen(app.driver);
      await eventually(async () => assert.equal(await linkedHref(), null));
    }

    for (const [answer, message] of [
      [null, null],
      ["", null],
      ["   ", "Please enter a valid URL."],
      ["ftp://example.com/file", "Please enter a valid URL."],
      ["javascript:alert(1)", "Please enter a valid URL."],
      ["localhost:3000", "Please enter a valid URL."],
    ]) {
      assert.equal(await answerLinkPrompt(answer), message, String(answer));
      assert.equal(await linkedHref(), null);
    }
  });

  test("the copy buttons put the document on the clipboard", async () => {
    await openSpace("Copy");
    for (const [title, expected] of [
      ["Copy as Markdown", "# Title\n\n**bold** text"],
      ["Copy as JSON", COPY_DOCUMENT],
      ["Copy as Raw Text", "Title\n\nbold text"],
      ["Copy as HTML", "<h1>Title</h1><p><strong>bold</strong> text</p>"],
    ]) {
      await clickToolbarButton(app.driver, title);
      await eventually(async () =>
        assert.equal(await readClipboard(app.driver), expected, title),
      );
    }
  });

  test("the menu lists the space actions and the keyboard shortcuts word for word", async () => {
    await openSpace("Menu");
    await openMenu();
    const menu = await readMenu(app.driver);
    assert.deepEqual(menu, {
      header: "Menu",
      labels: ["Space", "Editor Controls", "Keyboard Shortcuts"],
      buttons: ["Export Markdown File", "Delete", "Hide"],
      shortcuts: SHORTCUTS,
      renameText: "",
    });

    // Enter empties the field, also when the name is refused.
    const field = await app.driver.findElement(
      By.css('input[placeholder="Rename space ..."]'),
    );
    await field.sendKeys("not.allowed", Key.ENTER);
    await eventually(async () =>
      assert.equal((await readMenu(app.driver))?.renameText, ""),
    );
    await waitForPath(app.driver, "/spaces/open?path=Menu");

    // A click on the panel keeps the menu; one on the dark area beside it closes it.
    await app.driver.findElement(By.css(".menu .label")).click();
    assert.ok(await readMenu(app.driver));
    await app.driver
      .actions()
      .move({ x: 20, y: 300, origin: "viewport" })
      .click()
      .perform();
    await waitUntilMenuClosed();
  });

  test("Escape closes the menu first and leaves the space on the next press", async () => {
    await openSpace("Menu");
    await openMenu();
    await app.driver
      .findElement(By.css('input[placeholder="Rename space ..."]'))
      .sendKeys(Key.ESCAPE);
    await waitUntilMenuClosed();
    await new Promise((resolve) => setTimeout(resolve, 300));
    await waitForPath(app.driver, "/spaces/open?path=Menu");

    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitForPath(app.driver, "/spaces");
  });

  test("the menu's switch hides the toolbar, and the choice survives a restart", async () => {
    await openSpace("Menu");
    await openMenu();
    await app.driver
      .findElement(By.xpath('//section/button[text()="Hide"]'))
      .click();
    await eventually(async () => {
      assert.equal((await readEditor(app.driver)).selected, null);
      assert.equal((await readMenu(app.driver)).buttons[2], "Show");
    });
    await eventually(async () =>
      assert.deepEqual(
        JSON.parse(await readFile(settingsFile(sandbox), "utf8")),
        {
          isControlsActive: false,
        },
      ),
    );

    await app.quit();
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
    await openSpace("Format", { toolbar: false });
    await openMenu();
    await eventually(async () => {
      assert.equal((await readMenu(app.driver)).buttons[2], "Show");
      assert.equal((await readEditor(app.driver)).selected, null);
    });

    await app.driver
      .findElement(By.xpath('//section/button[text()="Show"]'))
      .click();
    // The menu slides in: its close button takes clicks once it is in view.
    await eventually(() =>
      app.driver.findElement(By.css(".close-btn")).click(),
    );
    await waitUntilMenuClosed();
    await eventually(async () =>
      assert.ok((await readEditor(app.driver)).selected?.includes("Paragraph")),
    );
    await eventually(async () =>
      assert.deepEqual(
        JSON.parse(await readFile(settingsFile(sandbox), "utf8")),
        {
          isControlsActive: true,
        },
      ),
    );
  });
});
