// The real program with one generated space, as the editor benchmarks use it: a sandbox holding
// the space "Bench", the program started on it and the space opened from the list.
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

// From a client-side navigation to the space until its editor is editable and holds the document.
const MEASURE_OPEN = `
  const [href, done] = arguments;
  const start = performance.now();
  const link = Object.assign(document.createElement("a"), { href });
  document.body.append(link);
  link.click();
  link.remove();
  const check = () => {
    const root = document.querySelector(".tiptap[contenteditable=true]");
    if (root?.editor && root.childElementCount > 1) return done(performance.now() - start);
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);`;

/**
 * Runs `measure(driver)` in the program started on a generated space of about `bytes` bytes,
 * with the spaces list shown, and ends the program and its sandbox afterwards.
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
    return await measure(app.driver);
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

/** Opens the generated space from the list; resolves with the milliseconds until it is editable. */
export const openBenchSpace = (driver) =>
  driver.executeAsyncScript(MEASURE_OPEN, BENCH_SPACE_HREF);

/** Goes back from the space to the list. */
export async function leaveBenchSpace(driver) {
  await driver.executeScript("history.back()");
  await waitForPath(driver, "/spaces", 30000);
}
