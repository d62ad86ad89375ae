import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  placeSpaces,
  waitForPath,
} from "./support/app.js";

/** Opens a space's page and waits until its editor has the focus. */
async function openSpacePage(driver, name) {
  await driver.get(`${origin}/spaces/open?path=${encodeURIComponent(name)}`);
  await driver.wait(
    () =>
      driver.executeScript(
        "return document.activeElement?.classList.contains('tiptap') ?? false",
      ),
    5000,
    "the editor did not take the focus",
  );
}

/**
 * Types into whatever has the focus, as the keyboard does: a string is typed, an array is a chord
 * (the modifiers held down while the last key is pressed).
 */
async function type(driver, ...steps) {
  const actions = driver.actions();
  for (const step of steps) {
    if (typeof step === "string") {
      actions.sendKeys(step);
      continue;
    }
    const modifiers = step.slice(0, -1);
    for (const modifier of modifiers) actions.keyDown(modifier);
    actions.sendKeys(step.at(-1));
    for (const modifier of modifiers.reverse()) actions.keyUp(modifier);
  }
  await actions.perform();
}

/**
 * The editor's blocks as the user sees them: element names with the text alignment, `data-type`,
 * code language and link address they carry, and texts in quotes. The task checkbox (not part
 * of the text) and ProseMirror's helper elements are left out.
 */
const OUTLINE_SCRIPT = `
  const describe = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return JSON.stringify(node.textContent);
    if (node.nodeType !== Node.ELEMENT_NODE) return null;
    if (node.matches(".ProseMirror-trailingBreak, .ProseMirror-separator, label[contenteditable=false]")) {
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

  /** Opens a new space holding `blocks` and waits until its editor has the focus. */
  async function openSpace(...blocks) {
    const name = `Editing ${++spaceCount}`;
    const contents = blocks.length
      ? JSON.stringify({ type: "doc", content: blocks })
      : "";
    await placeSpaces(sandbox, { [name]: contents });
    await openSpacePage(app.driver, name);
  }

  const shortcuts = [
    ["Ctrl + B", [[Key.CONTROL, "b"], "bold"], 'p(strong("bold"))'],
    ["Ctrl + I", [[Key.CONTROL, "i"], "italic"], 'p(em("italic"))'],
    ["Ctrl + U", [[Key.CONTROL, "u"], "under"], 'p(u("under"))'],
    [
      "Ctrl + Shift + S",
      [[Key.CONTROL, Key.SHIFT, "S"], "gone"],
      'p(s("gone"))',
    ],
    [
      "Ctrl + Shift + 7",
      ["item", [Key.CONTROL, Key.SHIFT, "7"]],
      'ol(li(p("item")))',
    ],
    [
      "Ctrl + Shift + 8",
      ["item", [Key.CONTROL, Key.SHIFT, "8"]],
      'ul(li(p("item")))',
    ],
    [
      "Ctrl + Alt + 0",
      ["title", [Key.CONTROL, Key.ALT, "2"], [Key.CONTROL, Key.ALT, "0"]],
      'p("title")',
    ],
    ["Ctrl + Alt + 1", ["title", [Key.CONTROL, Key.ALT, "1"]], 'h1("title")'],
    ["Ctrl + Alt + 2", ["title", [Key.CONTROL, Key.ALT, "2"]], 'h2("title")'],
    ["Ctrl + Alt + 3", ["title", [Key.CONTROL, Key.ALT, "3"]], 'h3("title")'],
    [
      "Ctrl + Shift + L",
      ["text", [Key.CONTROL, Key.SHIFT, "L"]],
      'p[left]("text")',
    ],
    [
      "Ctrl + Shift + R",
      ["text", [Key.CONTROL, Key.SHIFT, "R"]],
      'p[right]("text")',
    ],
    [
      "Shift + Enter",
      ["one", [Key.SHIFT, Key.ENTER], "two"],
      'p("one", br, "two")',
    ],
    [
      "Ctrl + Alt + C",
      ["let a", [Key.CONTROL, Key.ALT, "c"]],
      'pre(code("let a"))',
    ],
  ];

  for (const [keys, typed, expected] of shortcuts) {
    test(`${keys} makes ${expected}`, async () => {
      await openSpace();
      await type(app.driver, ...typed);
      await expectOutline(app.driver, expected);
    });
  }

  test("Ctrl + Shift + E leaves the text as it is", async () => {
    await openSpace();
    await type(app.driver, "text", [Key.CONTROL, Key.SHIFT, "E"], "!");
    await expectOutline(app.driver, 'p("text!")');
  });

  const markdownShortcuts = [
    ["## ", 'h2("typed")'],
    ["- ", 'ul(li(p("typed")))'],
    ["1. ", 'ol(li(p("typed")))'],
    ["[ ] ", 'ul{taskList}(li(div(p("typed"))))'],
    ["```js ", 'pre(code.language-js("typed"))'],
    ["---", 'hr p("typed")'],
  ];

  for (const [shortcut, expected] of markdownShortcuts) {
    test(`typing ${JSON.stringify(shortcut)} makes ${expected}`, async () => {
      await openSpace();
      await type(app.driver, shortcut, "typed");
      await expectOutline(app.driver, expected);
    });

    test(`Backspace right after ${JSON.stringify(shortcut)} gives the typed text back`, async () => {
      await openSpace();
      await type(app.driver, shortcut, Key.BACK_SPACE);
      await expectOutline(app.driver, `p(${JSON.stringify(shortcut)})`);
    });
  }

  test("an address followed by a space becomes a link", async () => {
    await openSpace();
    await type(app.driver, "see https://example.com/a and example.org ");
    await expectOutline(
      app.driver,
      'p("see ", a<https://example.com/a>("https://example.com/a"), " and ", ' +
        'a<https://example.org>("example.org"), " ")',
    );
  });

  test("pasting an address over a selected word links the word", async () => {
    await openSpace();
    await type(app.driver, "a word", [Key.CONTROL, Key.SHIFT, Key.ARROW_LEFT]);
    await app.driver.executeScript(`
      const clipboardData = new DataTransfer();
      clipboardData.setData("text/plain", "example.com");
      document.querySelector(".tiptap").dispatchEvent(
        new ClipboardEvent("paste", { clipboardData, bubbles: true, cancelable: true }));`);
    await expectOutline(app.driver, 'p("a ", a<https://example.com>("word"))');
  });

  test("a bare host name with a path stays text", async () => {
    await openSpace();
    await type(app.driver, "example.org/page ");
    await expectOutline(app.driver, 'p("example.org/page ")');
  });

  test("Backspace at the start of a list item joins it with the item before", async () => {
    await openSpace();
    await type(app.driver, "- one", Key.ENTER, "two", Key.HOME, Key.BACK_SPACE);
    await expectOutline(app.driver, 'ul(li(p("onetwo")))');
  });

  const codeLine = (text) => ({
    type: "codeBlock",
    content: text ? [{ type: "text", text }] : [],
  });
  const TO_CODE_START = "caret to the code's start";
  // Each row: the space's blocks, what is typed, and then Backspace at the start of the code block.
  const codeBlockBackspaces = [
    [
      "after a paragraph",
      [],
      ["first", Key.ENTER, "```", Key.ENTER, "g", TO_CODE_START],
      'p("first") p("g")',
    ],
    [
      "after a heading",
      [
        {
          type: "heading",
          attrs: { level: 1 },
          content: [{ type: "text", text: "Title" }],
        },
        codeLine("let a = 1"),
      ],
      [TO_CODE_START],
      'h1("Title") p("let a = 1")',
    ],
    ["first block", [codeLine("let a = 1")], [TO_CODE_START], 'p("let a = 1")'],
    [
      "empty code block",
      [
        { type: "paragraph", content: [{ type: "text", text: "first" }] },
        codeLine(""),
      ],
      [],
      'p("first") p',
    ],
    [
      "right after the input rule",
      [],
      ["first", Key.ENTER, "```", Key.ENTER],
      // The undone rule leaves what was typed, the newline of Enter included.
      'p("first") p("```\\n")',
    ],
  ];

  // Arrow and Home keys sent right after a space opens are now and then lost in the web view, so
  // the caret is put in place through the editor.
  const MOVE_CARET_TO_CODE_START = `
    const editor = document.querySelector(".tiptap").editor;
    let start = null;
    editor.state.doc.descendants((node, pos) => {
      if (start === null && node.type.name === "codeBlock") start = pos + 1;
    });
    editor.commands.setTextSelection(start);`;
  const CARET_AT_CODE_START = `
    const { $from } = document.querySelector(".tiptap").editor.state.selection;
    return $from.parent.type.name === "codeBlock" && $from.parentOffset === 0;`;

  for (const [place, blocks, steps, expected] of codeBlockBackspaces) {
    test(`Backspace at the start of a code block ${place} makes ${expected}`, async () => {
      await openSpace(...blocks);
      const typed = steps.filter((step) => step !== TO_CODE_START);
      if (typed.length) await type(app.driver, ...typed);
      if (steps.includes(TO_CODE_START)) {
        await app.driver.executeScript(MOVE_CARET_TO_CODE_START);
      }
      assert.equal(
        await app.driver.executeScript(CARET_AT_CODE_START),
        true,
        "the caret is not at the start of the code block",
      );
      await type(app.driver, Key.BACK_SPACE);
      await expectOutline(app.driver, expected);
    });
  }

  test("typing past a final horizontal rule makes a new paragraph", async () => {
    await openSpace(
      { type: "paragraph", content: [{ type: "text", text: "top" }] },
      { type: "horizontalRule" },
    );
    const top = await app.driver.findElement(
      By.xpath("//p[normalize-space()='top']"),
    );
    await top.click();
    await type(app.driver, Key.END, Key.ARROW_DOWN, Key.ARROW_DOWN, "below");
    await expectOutline(app.driver, 'p("top") hr p("below")');
  });

  test("Tab in a task item moves the focus out of the editor", async () => {
    await openSpace();
    await type(app.driver, "[ ] task", Key.TAB);
    await expectOutline(app.driver, 'ul{taskList}(li(div(p("task"))))');
    assert.equal(
      await app.driver.executeScript(
        "return document.activeElement?.classList.contains('tiptap')",
      ),
      false,
    );
  });
});

describe("clicking in the editor", () => {
  let sandbox;
  let app;

  before(async () => {
    sandbox = await createSandbox();
    const text = (value, marks) => ({
      type: "text",
      text: value,
      ...(marks && { marks }),
    });
    const link = {
      type: "link",
      attrs: { href: "https://example.com", target: "_blank" },
    };
    await placeSpaces(sandbox, {
      Clicks: JSON.stringify({
        type: "doc",
        content: [
          { type: "paragraph", content: [text("first line")] },
          { type: "horizontalRule" },
          {
            type: "paragraph",
            content: [
              text("go to "),
              text("the example site", [link]),
              text(" now"),
            ],
          },
        ],
      }),
    });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
    await openSpacePage(app.driver, "Clicks");
  });

  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  const selectedText = (driver) =>
    driver.executeScript("return window.getSelection().toString()");

  test("a click places the caret where it lands", async () => {
    const first = await app.driver.findElement(
      By.xpath("//p[normalize-space()='first line']"),
    );
    await app.driver
      .actions()
      .move({ origin: first, x: 0, y: 0 })
      .click()
      .perform();
    await type(app.driver, Key.END, "!");
    await expectOutline(
      app.driver,
      'p("first line!") hr p("go to ", a<https://example.com>("the example site"), " now")',
    );
  });

  test("a click on a link selects the whole link", async () => {
    const link = await app.driver.findElement(By.css(".tiptap a"));
    await eventually(async () => {
      await link.click();
      assert.equal(await selectedText(app.driver), "the example site");
    });
  });
});
