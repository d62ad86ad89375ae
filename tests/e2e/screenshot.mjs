// Takes the picture of the window shown in the README and shipped in the package: the welcome
// space open in the editor, after a first run in a fresh sandbox. Runs under an X server (make
// screenshot starts one).
//
// Usage: node tests/e2e/screenshot.mjs <output.png>
import { By, Key } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  getStarted,
  launch,
  origin,
  saveScreenshot,
  waitForPath,
} from "./support/app.js";

const output = process.argv[2];
if (!output) {
  console.error("usage: node tests/e2e/screenshot.mjs <output.png>");
  process.exit(2);
}

const sandbox = await createSandbox();
const app = await launch(sandbox);
try {
  const { driver } = app;
  await waitForPath(driver, "/welcome");
  await getStarted(driver);
  await driver.get(
    `${origin}/spaces/open?path=${encodeURIComponent("Welcome 🎉")}`,
  );
  await eventually(async () => {
    const text = await driver.findElement(By.css(".ProseMirror")).getText();
    if (!text.includes("Vellumar"))
      throw new Error("the welcome space is not shown yet");
  }, 10000);
  // Show the top of the space (it opens where the caret was left, at the end of the seed text),
  // then leave the editor: the caret blinks, and every picture should be the same.
  const editor = await driver.findElement(By.css(".ProseMirror"));
  await editor.sendKeys(Key.CONTROL, Key.HOME);
  await eventually(async () => {
    const top = await driver.executeScript(
      "return Math.max(...[...document.querySelectorAll('*')].map((e) => e.scrollTop))",
    );
    if (top !== 0) throw new Error("the space is not scrolled to its top yet");
  }, 10000);
  await driver.executeScript("document.activeElement?.blur()");
  await saveScreenshot(output);
} finally {
  await app.quit();
  await sandbox.remove();
}
