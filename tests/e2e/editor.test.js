import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  origin,
  saveScreenshot,
  placeSpaces,
} from "./support/app.js";
import { readClipboard } from "./support/clipboard.js";

const text = (value, marks) =>
  marks ? { type: "text", marks, text: value } : { type: "text", text: value };
const paragraph = (content, textAlign = null) => ({
  type: "paragraph",
  attrs: { textAlign },
  ...(content.length ? { content } : {}),
});
const cell = (type, value) => ({
  type,
  attrs: { colspan: 1, rowspan: 1, colwidth: null },
  content: [paragraph([text(value)])],
});

const KINDS = {
  type: "doc",
  content: [
    {
      type: "heading",
      attrs: { textAlign: null, level: 2 },
      content: [text("Kinds")],
    },
    paragraph([
      text("strong and slanted", [{ type: "bold" }, { type: "italic" }]),
      text(" then "),
      text("a link", [
        {
          type: "link",
          attrs: {
            href: "https://example.com/",
            target: "_blank",
            rel: "noopener noreferrer nofollow",
            class: null,
          },
        },
      ]),
    ]),
    {
      type: "taskList",
      content: [true, false].map((checked) => ({
        type: "taskItem",
        attrs: { checked },
        content: [paragraph([text(checked ? "done" : "open")])],
      })),
    },
    {
      type: "bulletList",
      attrs: { tight: true },
      content: [
        {
          type: "listItem",
          content: [paragraph([text("right side")], "right")],
        },
      ],
    },
    {
      type: "codeBlock",
      attrs: { language: "js" },
      content: [text("let answer = 42;")],
    },
    {
      type: "table",
      content: [
        {
          type: "tableRow",
          content: [cell("tableHeader", "Name"), cell("tableHeader", "Value")],
        },
        {
          type: "tableRow",
          content: [cell("tableCell", "pi"), cell("tableCell", "3.14")],
        },
      ],
    },
  ],
};

const SHORT = {
  type: "doc",
  content: [
    {
      type: "heading",
      attrs: { textAlign: null, level: 1 },
      content: [text("Plan")],
    },
    paragraph([text("Buy "), text("milk", [{ type: "bold" }])]),
  ],
};

const LONG = {
  type: "doc",
  content: Array.from({ length: 120 }, (_, index) =>
    paragraph([text(`Line ${index + 1}`)]),
  ),
};

const spaceUrl = (name) =>
  `${origin}/spaces/open?path=${encodeURIComponent(name)}`;

async function openSpace(driver, name) {
  await driver.get(spaceUrl(name));
  await driver.wait(
    () =>
      driver.executeScript(
        "return !!document.querySelector('.tiptap[contenteditable=true]')",
      ),
    5000,
    "the editor did not appear",
  );
}

describe("the editor", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, {
      Kinds: JSON.stringify(KINDS),
      Short: JSON.stringify(SHORT),
      Long: JSON.stringify(LONG),
      Empty: "",
    });
    app = await launch(sandbox);
  });
  after(async () => {
    await app?.quit();
    await sandbox?.remove();
  });

  test("shows every kind of block and mark of the stored document", async () => {
    const { driver } = app;
    await openSpace(driver, "Kinds");
    const seen = await driver.executeScript(`
      const root = document.querySelector(".tiptap");
      const style = (selector, pseudo) => getComputedStyle(root.querySelector(selector), pseudo);
      return {
        attributes: ["role", "tabindex", "spellcheck"].map((name) => root.getAttribute(name)),
        heading: root.querySelector("h2")?.textContent,
        boldItalic: root.querySelector("strong em, em strong")?.textContent,
        link: [root.querySelector("a")?.getAttribute("href"), style("a").textDecorationLine],
        checked: [...root.querySelectorAll("ul[data-type=taskList] input")].map((box) => box.checked),
        checkbox: [
          style("ul[data-type=taskList] input").appearance,
          style("ul[data-type=taskList] input").width === style("ul[data-type=taskList] input").fontSize,
        ],
        tickDrawn: style("ul[data-type=taskList] input:checked", "::before").opacity,
        rightToLeft: style("ul:not([data-type])").direction,
        code: [root.querySelector("pre code.language-js")?.textContent, style("pre").backgroundColor],
        cells: [...root.querySelectorAll("th, td")].map((cell) => cell.textContent),
        headerBackground: style("th").backgroundColor,
      };`);
    assert.deepEqual(seen, {
      attributes: ["textbox", "0", "false"],
      heading: "Kinds",
      boldItalic: "strong and slanted",
      link: ["https://example.com/", "underline"],
      checked: [true, false],
      checkbox: ["none", true],
      tickDrawn: "1",
      rightToLeft: "rtl",
      code: ["let answer = 42;", "rgb(30, 30, 30)"],
      cells: ["Name", "Value", "pi", "3.14"],
      headerBackground: "rgb(26, 26, 26)",
    });
    await saveScreenshot("build/screenshots/editor-kinds.png");
  });

  test("an empty space shows the placeholder in its empty paragraph", async () => {
    const { driver } = app;
    await openSpace(driver, "Empty");
    const placeholder = await eventually(async () => {
      const found = await driver.executeScript(`
        const empty = document.querySelector(".tiptap p.is-empty.is-editor-empty");
        return empty && {
          attribute: empty.getAttribute("data-placeholder"),
          drawn: getComputedStyle(empty, "::before").content,
        };`);
      assert.ok(found, "no empty paragraph is marked");
      return found;
    });
    assert.deepEqual(placeholder, {
      attribute: "Write something ...",
      drawn: '"Write something ..."',
    });
  });

  test("the caret goes to the end on opening and is followed to the window's middle", async () => {
    const { driver } = app;
    await openSpace(driver, "Long");
    const caret = () =>
      driver.executeScript(`
        const selection = window.getSelection();
        const rect = selection.getRangeAt(0).getClientRects()[0]
          ?? selection.anchorNode.parentElement.getBoundingClientRect();
        return { line: selection.anchorNode.textContent, top: rect.top, scrollY, middle: innerHeight / 2 };`);
    await eventually(async () => {
      const opened = await caret();
      assert.equal(opened.line, "Line 120");
      assert.ok(opened.scrollY > 0, "the window did not scroll to the caret");
      assert.ok(
        opened.top > 0 && opened.top < 2 * opened.middle,
        "the caret is out of view",
      );
    });

    // From the top, the caret moves down line by line; once it passes the middle the window
    // follows it.
    await eventually(async () => {
      await driver
        .actions()
        .keyDown(Key.CONTROL)
        .sendKeys(Key.HOME)
        .keyUp(Key.CONTROL)
        .perform();
      assert.equal((await caret()).line, "Line 1");
    });
    const downs = Array(20).fill(Key.ARROW_DOWN);
    await driver
      .actions()
      .sendKeys(...downs)
      .perform();
    await eventually(async () => {
      const followed = await caret();
      assert.equal(followed.line, "Line 21");
      assert.ok(
        Math.abs(followed.top - followed.middle) <= 50,
        `caret at ${followed.top}, middle at ${followed.middle}`,
      );
    });
  });

  test("a click inside a selection leaves a caret where it lands", async () => {
    const { driver } = app;
    await openSpace(driver, "Short");
    // The bold word's middle lies strictly inside the selection.
    const boldWord = await driver.findElement(By.css(".tiptap p strong"));
    const selectParagraph = `
      const editor = document.querySelector(".tiptap").editor;
      editor.chain().focus().setTextSelection({ from: 7, to: 15 }).run();
      const { from, to } = editor.state.selection;
      return [from, to];`;
    assert.deepEqual(await driver.executeScript(selectParagraph), [7, 15]);
    await boldWord.click();
    const caret = await eventually(async () => {
      const [from, to] = await driver.executeScript(
        "const { from, to } = document.querySelector('.tiptap').editor.state.selection; return [from, to];",
      );
      assert.equal(from, to, "the selection was not collapsed");
      return from;
    });
    assert.ok(caret > 7 && caret < 15, `caret at ${caret}`);
  });

  test("copying in the editor puts the Markdown on the clipboard as text", async () => {
    const { driver } = app;
    await openSpace(driver, "Short");
    const editor = await driver.findElement(By.css(".tiptap"));
    await editor.click();
    await driver
      .actions()
      .keyDown(Key.CONTROL)
      .sendKeys("a")
      .sendKeys("c")
      .keyUp(Key.CONTROL)
      .perform();
    const pasted = await eventually(async () => {
      const value = await readClipboard(driver);
      assert.notEqual(value, "");
      return value;
    });
    assert.equal(pasted, "# Plan\n\nBuy **milk**");
  });
});
