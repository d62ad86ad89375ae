import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  waitForPath,
} from "./support/app.js";

const spaceUrlPath = (name) => `/spaces/open?path=${encodeURIComponent(name)}`;

/** Types into whatever has the focus, as the keyboard does. */
const type = (driver, ...keys) =>
  driver
    .actions()
    .sendKeys(...keys)
    .perform();

/**
 * The editor's blocks as the user sees them: element names with the text alignment, `data-type`,
 * code language and link address they carry, and texts in quotes. The task checkbox (not part
 * of the text) and ProseMirror's helper elements are left out.
 */
const OUTLINE_SCRIPT = `
  const describe = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return JSON.stringify(node.textContent);
    if (node.nodeType !== Node.ELEMENT_NODE) return null;
    if (node.matches(".ProseMirror-trailingBreak, .ProseMirror-separator, [contenteditable=false]")) {
      return null;
    }
    let name = node.tagName.toLowerCase();
    if (node.style.textAlign) name += "[" + node.style.textAlign + "]";
    if (node.dataset.type) name += "{" + node.dataset.type + "}";
    const language = [...node.classList].find((item) => item.startsWith("language-"));
    if (language) name += "." + language;
    if (name === "a") name += "<" + node.getAttribute("href") + ">";
    const children = [...node.childNodes].map(describe).filter(Boolean);
    return children.length ? name + "(" + children.join(", ") + ")" : name;
  };
  const root = document.querySelector(".tiptap");
  return [...root.childNodes].map(describe).filter(Boolean).join(" ");`;

const readOutline = (driver) => driver.executeScript(OUTLINE_SCRIPT);

async function expectOutline(driver, expected) {
  await eventually(
    async () => assert.equal(await readOutline(driver), expected),
    2000,
  );
}

describe("editing with the keyboard", () => {
  let sandbox;
  let app;
  let spaceCount = 0;

  before(async () => {
    sandbox = await createSandbox();
    await mkdir(sandbox.spaces, { recursive: true });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });

  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  /** Opens a new empty space and waits until its editor has the focus. */
  async function openEmptySpace() {
    const name = `Editing ${++spaceCount}`;
    await writeFile(path.join(sandbox.spaces, `${name}.json`), "");
    await app.driver.get(`${origin}${spaceUrlPath(name)}`);
    await app.driver.wait(
      () =>
        app.driver.executeScript(
          "return document.activeElement?.classList.contains('tiptap') ?? false",
        ),
      5000,
      "the editor did not take the focus",
    );
  }

  const shortcuts = [
    ["Ctrl + B", [Key.chord(Key.CONTROL, "b"), "bold"], 'p(strong("bold"))'],
    ["Ctrl + I", [Key.chord(Key.CONTROL, "i"), "italic"], 'p(em("italic"))'],
    ["Ctrl + U", [Key.chord(Key.CONTROL, "u"), "under"], 'p(u("under"))'],
    [
      "Ctrl + Shift + S",
      [Key.chord(Key.CONTROL, Key.SHIFT, "S"), "gone"],
      'p(s("gone"))',
    ],
    [
      "Ctrl + Shift + 7",
      ["item", Key.chord(Key.CONTROL, Key.SHIFT, "7")],
      'ol(li(p("item")))',
    ],
    [
      "Ctrl + Shift + 8",
      ["item", Key.chord(Key.CONTROL, Key.SHIFT, "8")],
      'ul(li(p("item")))',
    ],
    [
      "Ctrl + Alt + 0",
      [
        "title",
        Key.chord(Key.CONTROL, Key.ALT, "2"),
        Key.chord(Key.CONTROL, Key.ALT, "0"),
      ],
      'p("title")',
    ],
    [
      "Ctrl + Alt + 1",
      ["title", Key.chord(Key.CONTROL, Key.ALT, "1")],
      'h1("title")',
    ],
    [
      "Ctrl + Alt + 2",
      ["title", Key.chord(Key.CONTROL, Key.ALT, "2")],
      'h2("title")',
    ],
    [
      "Ctrl + Alt + 3",
      ["title", Key.chord(Key.CONTROL, Key.ALT, "3")],
      'h3("title")',
    ],
    [
      "Ctrl + Shift + L",
      ["text", Key.chord(Key.CONTROL, Key.SHIFT, "L")],
      'p[left]("text")',
    ],
    [
      "Ctrl + Shift + R",
      ["text", Key.chord(Key.CONTROL, Key.SHIFT, "R")],
      'p[right]("text")',
    ],
    [
      "Shift + Enter",
      ["one", Key.chord(Key.SHIFT, Key.ENTER), "two"],
      'p("one", br, "two")',
    ],
    [
      "Ctrl + Alt + C",
      ["let a", Key.chord(Key.CONTROL, Key.ALT, "c")],
      'pre(code("let a"))',
    ],
  ];

  for (const [keys, typed, expected] of shortcuts) {
    test(`${keys} makes ${expected}`, async () => {
      await openEmptySpace();
      await type(app.driver, ...typed);
      await expectOutline(app.driver, expected);
    });
  }

  test("Ctrl + Shift + E leaves the text as it is", async () => {
    await openEmptySpace();
    await type(app.driver, "text", Key.chord(Key.CONTROL, Key.SHIFT, "E"), "!");
    await expectOutline(app.driver, 'p("text!")');
  });

  const markdownShortcuts = [
    ["## ", 'h2("typed")'],
    ["- ", 'ul(li(p("typed")))'],
    ["1. ", 'ol(li(p("typed")))'],
    ["[ ] ", 'ul{taskList}(li{taskItem}(div(p("typed"))))'],
    ["```js ", 'pre(code.language-js("typed"))'],
    ["---", 'hr p("typed")'],
  ];

  for (const [shortcut, expected] of markdownShortcuts) {
    test(`typing ${JSON.stringify(shortcut)} makes ${expected}`, async () => {
      await openEmptySpace();
      await type(app.driver, shortcut, "typed");
      await expectOutline(app.driver, expected);
    });

    test(`Backspace right after ${JSON.stringify(shortcut)} gives the typed text back`, async () => {
      await openEmptySpace();
      await type(app.driver, shortcut);
      await readOutline(app.driver);
      await type(app.driver, Key.BACK_SPACE);
      await expectOutline(app.driver, `p(${JSON.stringify(shortcut)})`);
    });
  }

  test("an address followed by a space becomes a link", async () => {
    await openEmptySpace();
    await type(app.driver, "see https://example.com/a and example.org ");
    await expectOutline(
      app.driver,
      'p("see ", a<https://example.com/a>("https://example.com/a"), " and ", ' +
        'a<https://example.org>("example.org"), " ")',
    );
  });

  test("a bare host name with a path stays text", async () => {
    await openEmptySpace();
    await type(app.driver, "example.org/page ");
    await expectOutline(app.driver, 'p("example.org/page ")');
  });
});
