// Space history benchmark: in the real program, the time from Ctrl+Shift+H on a space with 1,000
// kept versions until the History overlay's list window is filled with rows, and the time from
// ArrowDown in the open overlay until the next version, of a generated space of 64 KB and of 1 MB
// with a few paragraphs changed, is shown marked against the text shown. Each preview is measured
// on a fresh opening, so the version's text is read from the host every time.
//
//   node bench/history.mjs --out bench/results/history-overlay.json [--runs 5]
import { parseArgs } from "node:util";
import {
  createSandbox,
  invokeHost,
  launch,
  placeSpaces,
  waitForPath,
} from "../tests/e2e/support/app.js";
import { openSpace } from "../tests/e2e/support/space-page.js";
import { generateDocument } from "./support/generate-document.mjs";
import { median, writeResults } from "./support/results.mjs";

const KB = 1024;
const SPACE = "Bench";
const SPACE_FILE = `Vellumar/Spaces/${SPACE}.json`;
const VERSIONS = 1000;
const LIST_TARGET_MS = 50;
const PREVIEW_TARGETS_MS = { [64 * KB]: 50, [1024 * KB]: 150 };

const { values } = parseArgs({
  options: { out: { type: "string" }, runs: { type: "string", default: "5" } },
});
const runs = Number(values.runs);

const paragraphDocument = (text) =>
  JSON.stringify({
    type: "doc",
    content: [
      {
        type: "paragraph",
        attrs: { textAlign: null },
        content: [{ type: "text", text }],
      },
    ],
  });

/** The generated document with the text of a few paragraphs spread over it changed. */
function changedDocument(document) {
  const content = document.content.map((block) => structuredClone(block));
  const paragraphs = content
    .map((block, index) => (block.type === "paragraph" ? index : -1))
    .filter((index) => index >= 0);
  for (const share of [0.25, 0.5, 0.75]) {
    const block = content[paragraphs[Math.floor(paragraphs.length * share)]];
    block.content = [
      { type: "text", text: "A paragraph written again later." },
    ];
  }
  return { ...document, content };
}

/** Writes the space's file through the host, which records each text as a version. */
async function saveThroughHost(driver, text) {
  const { error } = await invokeHost(driver, "write_text_file", {
    path: SPACE_FILE,
    baseDir: "Document",
    contents: text,
  });
  if (error) throw new Error(error);
}

async function waitForVersions(driver, count) {
  for (;;) {
    const { value, error } = await invokeHost(driver, "history_versions", {
      path: SPACE_FILE,
    });
    if (error) throw new Error(error);
    if (value.length >= count) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

const PRESS_HISTORY = `document.activeElement.dispatchEvent(new KeyboardEvent("keydown",
  { key: "H", ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true }));`;
const PRESS_ESCAPE = `document.activeElement.dispatchEvent(new KeyboardEvent("keydown",
  { key: "Escape", bubbles: true, cancelable: true }));`;

// Both measurements run inside the page, from the key press until the frame after the rows or
// the preview are in the page, so the WebDriver round trips are not counted.
const MEASURE_LIST = `
  const done = arguments[0];
  const start = performance.now();
  ${PRESS_HISTORY}
  const filled = () => {
    const list = document.getElementById("version-history-list");
    const rows = list?.querySelectorAll(".item") ?? [];
    const last = rows[rows.length - 1];
    return last && last.getBoundingClientRect().bottom >= list.getBoundingClientRect().bottom;
  };
  const check = () => {
    if (!filled()) return requestAnimationFrame(check);
    requestAnimationFrame(() => {
      const elapsed = performance.now() - start;
      ${PRESS_ESCAPE}
      setTimeout(() => done(elapsed), 300);
    });
  };
  requestAnimationFrame(check);`;

const MEASURE_PREVIEW = `
  const done = arguments[0];
  ${PRESS_HISTORY}
  const opened = () => document.querySelector(".version-preview .note")?.textContent === "The same text as now";
  const shown = () => document.querySelectorAll(".version-preview .block.changed").length > 0;
  let start;
  const check = () => {
    if (start === undefined) {
      if (!opened()) return requestAnimationFrame(check);
      start = performance.now();
      document.activeElement.dispatchEvent(new KeyboardEvent("keydown",
        { key: "ArrowDown", bubbles: true, cancelable: true }));
      return requestAnimationFrame(check);
    }
    if (!shown()) return requestAnimationFrame(check);
    requestAnimationFrame(() => {
      const elapsed = performance.now() - start;
      ${PRESS_ESCAPE}
      setTimeout(() => done(elapsed), 300);
    });
  };
  requestAnimationFrame(check);`;

/** Starts the program with the space holding `first`, then saves each of `later` over it. */
async function withVersions(first, later, measure) {
  const sandbox = await createSandbox();
  await placeSpaces(sandbox, { [SPACE]: first });
  const app = await launch(sandbox);
  try {
    await app.driver.manage().setTimeouts({ script: 120000 });
    await waitForPath(app.driver, "/spaces", 30000);
    for (const text of later) await saveThroughHost(app.driver, text);
    await waitForVersions(app.driver, later.length);
    await openSpace(app.driver, SPACE, 30000);
    const samples = [];
    for (let run = 0; run < runs; run++) {
      samples.push(await app.driver.executeAsyncScript(measure));
    }
    return samples;
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

const ms = (numbers) => `${median(numbers).toFixed(0)} ms`;
const runsOf = (numbers) => numbers.map((value) => value.toFixed(0)).join("/");

const list = await withVersions(
  paragraphDocument("version 0"),
  Array.from({ length: VERSIONS }, (_, index) =>
    paragraphDocument(`version ${index + 1}`),
  ),
  MEASURE_LIST,
);
console.log(
  `History with ${VERSIONS} versions, list painted: ${ms(list)} (${runsOf(list)}), target < ${LIST_TARGET_MS} ms`,
);
const results = [{ measure: "list", versions: VERSIONS, samples: list }];
for (const [bytes, target] of Object.entries(PREVIEW_TARGETS_MS)) {
  const document = generateDocument(Number(bytes));
  const preview = await withVersions(
    JSON.stringify(document),
    [JSON.stringify(document), JSON.stringify(changedDocument(document))],
    MEASURE_PREVIEW,
  );
  console.log(
    `History of a ${Number(bytes) / KB} KB space, next version shown: ${ms(preview)} (${runsOf(preview)}), target < ${target} ms`,
  );
  results.push({ measure: "preview", bytes: Number(bytes), samples: preview });
}
if (values.out) await writeResults(values.out, results);
