// The real program with one generated space, as the editor benchmarks use it: a sandbox holding
// the space "Bench", the program started on it and the space opened from the list.
import path from "node:path";
import { By } from "./webdriver.mjs";
import {
  createSandbox,
  launch,
  placeSpaces,
  waitForPath,
} from "../../tests/e2e/support/app.js";
import { generateDocument } from "./generate-document.mjs";

const BENCH_SPACE = "Bench";
export const BENCH_SPACE_FILE = `Vellumar/Spaces/${BENCH_SPACE}.json`;
const BENCH_SPACE_HREF = `/spaces/open?path=${BENCH_SPACE}`;
const BENCH_SPACE_CARD = By.xpath(
  `//button[.//p[contains(@class, 'name') and normalize-space() = '${BENCH_SPACE}']]`,
);

// In the page: resolves once the editor is editable, holds the document and has the focus, and
// two animation frames later, when its first screen has been painted.
const EDITOR_READY = `
  const editorReady = () => new Promise((resolve) => {
    const check = () => {
      const root = document.querySelector(".tiptap[contenteditable=true]");
      if (root?.editor && root.childElementCount > 1 && root.contains(document.activeElement)) {
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      } else {
        requestAnimationFrame(check);
      }
    };
    requestAnimationFrame(check);
  });`;

// From a client-side navigation to the space until its editor is ready.
const MEASURE_OPEN = `
  const [href, done] = arguments;
  ${EDITOR_READY}
  const start = performance.now();
  const link = Object.assign(document.createElement("a"), { href });
  document.body.append(link);
  link.click();
  link.remove();
  editorReady().then(() => done(performance.now() - start));`;

// From the click on the space's card (the event's own time) until its editor is ready.
const WATCH_CARD_CLICK = `
  ${EDITOR_READY}
  window.benchCardOpen = new Promise((resolve) => {
    addEventListener("click", (event) => {
      const start = event.timeStamp;
      editorReady().then(() => resolve(performance.now() - start));
    }, { capture: true, once: true });
  });`;

/**
 * Runs `measure(driver, sandbox)` in the program started on a generated space of about `bytes`
 * bytes, with the spaces list shown, and ends the program and its sandbox afterwards.
 */
export async function withGeneratedSpace(bytes, measure) {
  const sandbox = await createSandbox();
  await placeSpaces(sandbox, {
    [BENCH_SPACE]: JSON.stringify(generateDocument(bytes)),
  });
  const app = await launch(sandbox);
  try {
    await app.driver.manage().setTimeouts({ script: 120000 });
    await waitForPath(app.driver, "/spaces", 30000);
    return await measure(app.driver, sandbox);
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

/** The generated space's file in `sandbox`. */
export const benchSpacePath = (sandbox) =>
  path.join(sandbox.documents, BENCH_SPACE_FILE);

/** Opens the generated space from the list; resolves with the milliseconds until it is ready. */
export const openBenchSpace = (driver) =>
  driver.executeAsyncScript(MEASURE_OPEN, BENCH_SPACE_HREF);

/** Opens the generated space with a click on its card; resolves with the milliseconds until it is ready. */
export async function openBenchSpaceByCard(driver) {
  const card = await driver.wait(async () => {
    const [found] = await driver.findElements(BENCH_SPACE_CARD);
    return found;
  }, 30000);
  await driver.executeScript(WATCH_CARD_CLICK);
  await card.click();
  return driver.executeAsyncScript(
    "window.benchCardOpen.then(arguments[arguments.length - 1])",
  );
}

/** Goes back from the space to the list. */
export async function leaveBenchSpace(driver) {
  await driver.executeScript("history.back()");
  await waitForPath(driver, "/spaces", 30000);
}
