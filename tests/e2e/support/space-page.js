// What the tests of the space page share: opening a space, typing and reading its file.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { until } from "selenium-webdriver";
import { origin } from "./app.js";

export const AUTOSAVE_WAIT_MS = 1200;

const paragraph = (text) => ({
  type: "paragraph",
  attrs: { textAlign: null },
  content: [{ type: "text", text }],
});
export const documentOf = (...texts) =>
  JSON.stringify({ type: "doc", content: texts.map(paragraph) });

export const spaceUrlPath = (name) =>
  `/spaces/open?path=${encodeURIComponent(name)}`;
export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const readSpace = (sandbox, name) =>
  readFile(path.join(sandbox.spaces, `${name}.json`), "utf8");

/** The texts of the top-level blocks of a stored document. */
export function blockTexts(stored) {
  return JSON.parse(stored).content.map((block) =>
    (block.content ?? []).map((inline) => inline.text ?? "").join(""),
  );
}

/** Opens a space's page and waits until its editor has the focus. */
export async function openSpace(driver, name, timeoutMs = 5000) {
  await driver.get(`${origin}${spaceUrlPath(name)}`);
  await waitForEditorFocus(driver, timeoutMs);
}

export async function waitForEditorFocus(driver, timeoutMs = 5000) {
  await driver.wait(
    () =>
      driver.executeScript(
        "return document.activeElement?.classList.contains('ProseMirror') ?? false",
      ),
    timeoutMs,
    "the editor did not take the focus",
  );
}

/** Types into whatever has the focus, as the keyboard does. */
export const type = (driver, ...keys) =>
  driver
    .actions()
    .sendKeys(...keys)
    .perform();

/** Waits for the alert or question, checks its text and accepts it. */
export async function acceptAlert(driver, expected) {
  const alert = await driver.wait(until.alertIsPresent(), 5000);
  assert.equal(await alert.getText(), expected);
  await alert.accept();
}
