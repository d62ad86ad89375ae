// The system clipboard as the tests reach it: through a scratch text area and the keyboard.
import { Key } from "selenium-webdriver";
import { pressChord } from "./app.js";

const SCRATCH_AREA_ID = "clipboard-scratch";

/** Adds a scratch text area holding `value`, focused with its text selected. */
const addScratchArea = (driver, value) =>
  driver.executeScript(
    `const area = document.createElement("textarea");
     area.id = "${SCRATCH_AREA_ID}";
     area.value = arguments[0];
     document.body.append(area);
     area.focus();
     area.select();`,
    value,
  );

const removeScratchArea = (driver) =>
  driver.executeScript(
    `const area = document.getElementById("${SCRATCH_AREA_ID}");
     area.remove();
     return area.value;`,
  );

/** What the system clipboard holds, pasted into a scratch text area. */
export async function readClipboard(driver) {
  await addScratchArea(driver, "");
  await pressChord(driver, Key.CONTROL, "v");
  return removeScratchArea(driver);
}

/** Puts `text` on the system clipboard by copying it from a scratch text area. */
export async function writeClipboard(driver, text) {
  await addScratchArea(driver, text);
  await pressChord(driver, Key.CONTROL, "c");
  await removeScratchArea(driver);
}
