// Spaces too large to edit comfortably (10 MB and 50 MB), in the real program: that they open,
// that a keystroke's save still reaches the disk, that memory does not keep growing over further
// edits and saves, and that closing the window right after a keystroke still writes it. Each
// size once: one run of the larger one takes minutes.
// - open: from the navigation to the space until its editor is editable, focused and painted;
// - keystroke: one transaction and forced layout in the page;
// - save: from that keystroke until the file on disk has the new text's size;
// - memory: proportional set size of the program and its web processes after opening, its growth
//   over five more edits, each saved, over fifteen after those, and over sixty more (the script
//   engine collects large texts in rare, large steps, so growth over twenty edits may still be
//   garbage; growth that goes on over eighty is a leak);
// - close: from the request to close (SIGTERM) right after a keystroke until the program has
//   ended, and whether that keystroke is on disk.
//
//   node bench/large-spaces.mjs --out bench/results/large-spaces.json [--sizes 10,50]
import { stat } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import {
  createSandbox,
  launch,
  placeSpaces,
  runningPrograms,
  waitForPath,
} from "../tests/e2e/support/app.js";
import { openBenchSpace } from "./support/bench-space.mjs";
import { sandboxPss } from "./support/process-memory.mjs";
import { generateDocument } from "./support/generate-document.mjs";
import { writeResults } from "./support/results.mjs";

const MB = 1024 * 1024;
const LONG_WAIT_MS = 30 * 60 * 1000;

const { values } = parseArgs({
  options: {
    out: { type: "string" },
    sizes: { type: "string", default: "10,50" },
  },
});

const KEYSTROKE = `
  const view = document.querySelector(".tiptap").editor.view;
  const start = performance.now();
  view.dispatch(view.state.tr.insertText("a"));
  view.dom.getBoundingClientRect();
  return performance.now() - start;`;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Waits until `condition` holds, checking every 50 ms; resolves with the milliseconds it took. */
async function timeUntil(condition) {
  const start = performance.now();
  while (!(await condition())) {
    if (performance.now() - start > LONG_WAIT_MS)
      throw new Error("gave up waiting");
    await sleep(50);
  }
  return performance.now() - start;
}

async function measureSize(megabytes) {
  const sandbox = await createSandbox();
  const spaceFile = path.join(sandbox.spaces, "Bench.json");
  await placeSpaces(sandbox, {
    Bench: JSON.stringify(generateDocument(megabytes * MB)),
  });
  const size = async () => (await stat(spaceFile)).size;
  const app = await launch(sandbox);
  try {
    await app.driver.manage().setTimeouts({ script: LONG_WAIT_MS });
    await waitForPath(app.driver, "/spaces", 60000);
    const open = await openBenchSpace(app.driver);

    const typeAndSave = async () => {
      const before = await size();
      const keystroke = await app.driver.executeScript(KEYSTROKE);
      const save = await timeUntil(async () => (await size()) > before);
      return { keystroke, save };
    };
    const first = await typeAndSave();
    const pssAfterEdits = async (count) => {
      for (let edit = 0; edit < count; edit++) await typeAndSave();
      return sandboxPss(sandbox);
    };
    const pssAfterOpen = await sandboxPss(sandbox);
    const pssAfterFive = await pssAfterEdits(5);
    const pssAfterTwenty = await pssAfterEdits(15);
    const pssAfterEighty = await pssAfterEdits(60);

    const beforeClose = await size();
    await app.driver.executeScript(KEYSTROKE);
    const [pid] = await runningPrograms(sandbox);
    process.kill(pid, "SIGTERM");
    const close = await timeUntil(
      async () => (await runningPrograms(sandbox)).length === 0,
    );
    return {
      fileMB: megabytes,
      open,
      ...first,
      pssAfterOpen,
      pssGrowth: pssAfterFive - pssAfterOpen,
      pssGrowthOverNextFifteen: pssAfterTwenty - pssAfterFive,
      pssGrowthOverNextSixty: pssAfterEighty - pssAfterTwenty,
      close,
      closeFlushed: (await size()) > beforeClose,
    };
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

const results = [];
for (const megabytes of values.sizes.split(",").map(Number)) {
  const measured = await measureSize(megabytes);
  console.log(JSON.stringify(measured));
  results.push(measured);
}
if (values.out) await writeResults(values.out, { results });
