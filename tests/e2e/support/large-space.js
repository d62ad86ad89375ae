// A generated space of about 2 MB, and what the tests of large spaces do with it in the window:
// its blocks are mixed, with texts that can be found at its start, in its middle and at its far
// end, and a checklist and a table shortly before the end.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { after, before, describe } from "node:test";
import { Key } from "selenium-webdriver";
import { generateDocument } from "../../../bench/support/generate-document.mjs";
import {
  h,
  p,
  row,
  storedForm,
  table,
  task,
  tasks,
  td,
  text,
  th,
} from "../../../web/testing/document-json.js";
import {
  createSandbox,
  eventually,
  launch,
  placeSpaces,
  pressChord,
  waitForPath,
} from "./app.js";
import { openSpace, readSpace } from "./space-page.js";

const LARGE_SPACE_BYTES = 2 * 1024 * 1024;
// Opening the large space takes seconds on a busy machine.
export const LARGE_SPACE_OPEN_MS = 30000;

/** A word found in the first, the middle and the last block only. */
export const FIND_WORD = "aurora";
export const FIRST_TEXT = "Aurora opens the large space.";
export const MIDDLE_TEXT = "Aurora marks the middle of the large space.";
// Long enough to take several lines, so that the window can bring its start to its middle.
export const LAST_TEXT = `Aurora closes the large space. ${Array.from(
  { length: 12 },
  (_, index) => `Closing sentence ${index + 1} keeps the last block long.`,
).join(" ")}`;
export const OPEN_TASK = "Tick this far task";
export const DONE_TASK = "Far task already done";
export const TABLE_CELLS = ["Far key", "Far value", "cobalt", "7"];

const FAR_BLOCKS = [
  h(2, text("Far checklist")),
  tasks(task(false, p(text(OPEN_TASK))), task(true, p(text(DONE_TASK)))),
  table(
    row(th(p(text(TABLE_CELLS[0]))), th(p(text(TABLE_CELLS[1])))),
    row(td(p(text(TABLE_CELLS[2]))), td(p(text(TABLE_CELLS[3])))),
  ),
  p(text("Far paragraph before the end.")),
].map(storedForm);

function buildLargeDocument() {
  const generated = generateDocument(LARGE_SPACE_BYTES).content;
  const half = Math.floor(generated.length / 2);
  const content = [
    storedForm(p(text(FIRST_TEXT))),
    ...generated.slice(0, half),
    storedForm(p(text(MIDDLE_TEXT))),
    ...generated.slice(half),
    ...FAR_BLOCKS,
    storedForm(p(text(LAST_TEXT))),
  ];
  return { type: "doc", content };
}

export const LARGE_DOCUMENT = buildLargeDocument();
export const LARGE_SPACE_TEXT = JSON.stringify(LARGE_DOCUMENT);

/**
 * Indexes of the top-level blocks the tests look for. The editor always draws the first and the
 * last block; the ones beside them are drawn only near the window.
 */
export const BLOCKS = {
  first: 0,
  second: 1,
  middle: LARGE_DOCUMENT.content.findIndex(
    (block) => block.content?.[0]?.text === MIDDLE_TEXT,
  ),
  checklist: LARGE_DOCUMENT.content.length - 4,
  table: LARGE_DOCUMENT.content.length - 3,
  beforeLast: LARGE_DOCUMENT.content.length - 2,
  last: LARGE_DOCUMENT.content.length - 1,
};

/** All the text inside a stored block, its nested blocks included. */
export function storedBlockText(block) {
  if (block.text !== undefined) return block.text;
  return (block.content ?? []).map(storedBlockText).join("");
}

/**
 * Declares the tests `define(context)` run on one start of the program, on the spaces list:
 * `context.sandbox` and `context.app` are set before they run.
 */
export function describeLargeSpace(title, define) {
  describe(title, () => {
    const context = {};
    before(async () => {
      context.sandbox = await createSandbox();
      await mkdir(context.sandbox.spaces, { recursive: true });
      context.app = await launch(context.sandbox);
      await context.app.driver
        .manage()
        .setTimeouts({ script: 60000, pageLoad: LARGE_SPACE_OPEN_MS });
      await waitForPath(context.app.driver, "/spaces", 10000);
    });
    after(async () => {
      await context.app?.quit();
      await context.sandbox?.remove();
    });
    define(context);
  });
}

let spaceCount = 0;

/**
 * Writes the large space (or another text with as many blocks) under a name of its own (so no
 * caret or scroll is recorded for it and no save of an earlier test can reach it) and opens it.
 * Resolves with the name.
 */
export async function openLargeSpace(sandbox, driver, text = LARGE_SPACE_TEXT) {
  const name = `Large ${++spaceCount}`;
  await placeSpaces(sandbox, { [name]: text });
  await openSpace(driver, name, LARGE_SPACE_OPEN_MS);
  await waitForDocument(driver);
  return name;
}

/** Waits until the editor holds the whole large document. */
async function waitForDocument(driver) {
  await eventually(async () => {
    const count = await driver.executeScript(
      "return document.querySelector('.tiptap')?.editor?.state.doc.childCount ?? 0",
    );
    assert.equal(count, LARGE_DOCUMENT.content.length);
  }, LARGE_SPACE_OPEN_MS);
}

/**
 * The element of the top-level block at `index`, real or placeholder, in the page: the editor's
 * element has one child per top-level block.
 */
const BLOCK_ELEMENT = `
  const blockElement = (index) => {
    const root = document.querySelector(".tiptap");
    const count = root.editor.state.doc.childCount;
    if (root.children.length !== count) {
      throw new Error(root.children.length + " elements for " + count + " blocks");
    }
    return root.children[index];
  };
  // Where the block at index lies as if every placeholder were shown with its own height: of a
  // run of placeholders only the first is shown, as tall as the run, and the others are hidden.
  const blockRect = (index) => {
    const element = blockElement(index);
    const ownHeight = (placeholder) => parseFloat(placeholder.style.height);
    const isPlaceholder = element.classList.contains("offscreen-block");
    if (!isPlaceholder) return element.getBoundingClientRect();
    let shown = element;
    let offset = 0;
    while (shown.style.display === "none") {
      shown = shown.previousElementSibling;
      offset += ownHeight(shown);
    }
    const top = shown.getBoundingClientRect().top + offset;
    return { top, bottom: top + ownHeight(element) };
  };`;

/**
 * Checks that some top-level blocks are drawn as placeholders at this moment, as they are in a
 * large space away from the window, among them the blocks at `indexes`.
 */
export async function expectPlaceholders(driver, ...indexes) {
  await eventually(async () => {
    const seen = await driver.executeScript(
      `${BLOCK_ELEMENT}
       return {
         count: document.querySelectorAll(".tiptap > .offscreen-block").length,
         real: arguments[0].filter((index) => !blockElement(index).classList.contains("offscreen-block")),
       };`,
      indexes,
    );
    assert.ok(seen.count > 0, "no top-level block is drawn as a placeholder");
    assert.deepEqual(seen.real, [], "blocks drawn for real");
  }, 5000);
}

/** The element of the top-level block at `index`, real or placeholder. */
export const blockElement = (driver, index) =>
  driver.executeScript(
    `${BLOCK_ELEMENT} return blockElement(arguments[0]);`,
    index,
  );

/**
 * Where the block at `index` is in the window: its text as shown and whether it lies between the
 * navigation bar and the toolbar (at least partly).
 */
export const readBlock = (driver, index) =>
  driver.executeScript(
    `${BLOCK_ELEMENT}
     const element = blockElement(arguments[0]);
     const rect = blockRect(arguments[0]);
     const top = document.querySelector(".navbar").getBoundingClientRect().bottom;
     const bottom = document.querySelector(".toolbar")?.getBoundingClientRect().top ?? innerHeight;
     // The checkboxes' labels are drawn by the editor, not text of the document.
     const text = element.cloneNode(true);
     text.querySelectorAll("label").forEach((label) => label.remove());
     return {
       text: text.textContent,
       placeholder: element.classList.contains("offscreen-block"),
       visible: rect.bottom > top && rect.top < bottom,
     };`,
    index,
  );

/** Waits until the block at `index` is drawn for real, shows `text` and lies in the window. */
export async function expectBlockShown(driver, index, shownText) {
  await eventually(async () => {
    const seen = await readBlock(driver, index);
    assert.deepEqual(
      seen,
      { text: shownText, placeholder: false, visible: true },
      `block ${index}`,
    );
  }, 10000);
}

/** Scrolls the window, at once, so that the block at `index` is in its middle. */
export const scrollToBlock = (driver, index) =>
  driver.executeScript(
    `${BLOCK_ELEMENT}
     const rect = blockRect(arguments[0]);
     window.scrollTo({ top: scrollY + rect.top - innerHeight / 2, behavior: "instant" });`,
    index,
  );

/**
 * The selection in the editor: its anchor and head as the top-level block and the offset in the
 * textblock holding them, and whether it is empty.
 */
export const readSelection = (driver) =>
  driver.executeScript(`
    const { selection } = document.querySelector(".tiptap").editor.state;
    const place = ($pos) => ({ block: $pos.index(0), offset: $pos.parentOffset });
    return {
      anchor: place(selection.$anchor),
      head: place(selection.$head),
      empty: selection.empty,
    };`);

/**
 * Where the caret is drawn in the window, where the navigation bar ends and the toolbar starts,
 * the window's height and whether it is scrolled to the bottom of the page.
 */
export const readCaretOnScreen = (driver) =>
  driver.executeScript(`
    const editor = document.querySelector(".tiptap").editor;
    const { top, bottom } = editor.view.coordsAtPos(editor.state.selection.head);
    const navbar = document.querySelector(".navbar").getBoundingClientRect().bottom;
    const toolbar = document.querySelector(".toolbar")?.getBoundingClientRect().top ?? innerHeight;
    return { top, bottom, navbar, toolbar, height: innerHeight, scrollY,
             atBottom: scrollY + innerHeight >= document.documentElement.scrollHeight - 1 };`);

export const paragraphOf = (text) => ({
  type: "paragraph",
  attrs: { textAlign: null },
  content: [{ type: "text", text }],
});

/** The large document with the blocks at the given indexes replaced, as `{ index: block }`. */
export const largeDocumentWith = (replaced) =>
  LARGE_DOCUMENT.content.map((block, index) => replaced[index] ?? block);

/**
 * Checks that `actual` holds the blocks `expected`, naming the first one that differs rather than
 * printing thousands of blocks.
 */
export function assertSameBlocks(actual, expected) {
  const differs = actual.findIndex(
    (block, index) => JSON.stringify(block) !== JSON.stringify(expected[index]),
  );
  assert.ok(
    differs === -1 && actual.length === expected.length,
    `${actual.length} blocks for ${expected.length}; block ${differs} is ` +
      `${JSON.stringify(actual[differs])}, expected ${JSON.stringify(expected[differs])}`,
  );
}

/** Waits until the space's file holds the blocks `expected`. */
export async function expectStoredBlocks(sandbox, name, expected) {
  await eventually(async () => {
    assertSameBlocks(
      JSON.parse(await readSpace(sandbox, name)).content,
      expected,
    );
  }, 20000);
}

/** Presses Ctrl+Home until the caret is at the start of the first block. */
export async function goToStart(driver) {
  await eventually(async () => {
    await pressChord(driver, Key.CONTROL, Key.HOME);
    assert.deepEqual((await readSelection(driver)).head, {
      block: 0,
      offset: 0,
    });
  });
  await expectBlockShown(driver, BLOCKS.first, FIRST_TEXT);
}

/** Brings the block at `index` into the window and waits until it shows `text`. */
export async function showBlock(driver, index, text) {
  await scrollToBlock(driver, index);
  await expectBlockShown(driver, index, text);
  return blockElement(driver, index);
}

/** Reads `read` until two readings 300 ms apart agree, as they do once smooth scrolling ends. */
export async function readWhenStill(read) {
  let last = await read();
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 300));
    const now = await read();
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
}

/** Runs the editor's own conversion `expression` of its document in the page. */
export const convertInPage = (driver, expression) =>
  driver.executeScript(
    `const editor = document.querySelector(".tiptap").editor; return ${expression};`,
  );

/** Checks that `copied` is `expected`, with the markers of the large space where they belong. */
export function assertWholeDocument(copied, expected, label) {
  assert.equal(copied.length, expected.length, `${label}: length`);
  assert.ok(copied === expected, `${label}: text differs`);
  const middle = copied.indexOf(MIDDLE_TEXT);
  assert.ok(
    copied.indexOf(FIRST_TEXT) < middle &&
      middle < copied.lastIndexOf(LAST_TEXT.slice(-30)),
    `${label}: the first, middle and last blocks in order`,
  );
}
