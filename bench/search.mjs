// In-space search benchmark in the real program: for generated spaces of 1 MB and 2 MB of mixed
// content, the time from typing a common two-letter query (and a common letter) into the search
// panel until the highlighted matches are painted, and the time of one typed character while
// the two-letter query is active, beside the same without a query.
//
//   node bench/search.mjs --out bench/results/search.json [--runs 5]
import assert from "node:assert/strict";
import { parseArgs } from "node:util";
import { eventually } from "../tests/e2e/support/app.js";
import { openBenchSpace, withGeneratedSpace } from "./support/bench-space.mjs";
import { median, writeResults } from "./support/results.mjs";

const SIZES = [
  { label: "1 MB", bytes: 1024 * 1024 },
  { label: "2 MB", bytes: 2 * 1024 * 1024 },
];
// The most frequent pair of letters in the generated text, and its most frequent letter for
// many more matches.
const QUERY = "in";
const LETTER_QUERY = "n";
const TARGETS = { typedWithQuery1MB: 16 };

const { values } = parseArgs({
  options: { out: { type: "string" }, runs: { type: "string", default: "5" } },
});
const runs = Number(values.runs);

const FIELD = 'input[placeholder="Search ..."]';

// Helpers shared by the scripts below, run inside the page.
const PAGE_HELPERS = `
  const field = document.querySelector('${FIELD}');
  const editor = document.querySelector(".tiptap").editor;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const setQuery = (text) => {
    field.value = text;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const counter = () => field.closest(".panel").querySelector(".count").textContent.trim();`;

// From a new query in the panel's field until the frame after the one that shows its matches
// has begun, that is until the highlights have been painted.
const MEASURE_FIND = `
  const [query, runs, done] = arguments;
  ${PAGE_HELPERS}
  (async () => {
    const times = [];
    for (let run = 0; run < runs; run++) {
      setQuery("");
      window.scrollTo(0, 0);
      await frame();
      await frame();
      await pause(100);
      const start = performance.now();
      setQuery(query);
      await frame();
      await frame();
      times.push(performance.now() - start);
      await pause(300);
    }
    done({ times, counter: counter() });
  })().catch((error) => done({ error: String(error) }));`;

// One typed character at the end of a text block in the middle of the document, brought to the
// middle of the window first: the transaction plus the layout it forces, median of 15, with the
// panel's query set to the given text.
const MEASURE_TYPING = `
  const [query, done] = arguments;
  ${PAGE_HELPERS}
  (async () => {
    setQuery(query);
    const { view } = editor;
    const { doc } = view.state;
    let target = 0;
    doc.descendants((node, pos) => {
      if (node.isTextblock && node.content.size > 0 && pos < doc.content.size / 2) {
        target = pos + node.nodeSize - 1;
      }
      return !node.isTextblock;
    });
    const Selection = view.state.selection.constructor;
    view.dispatch(view.state.tr.setSelection(Selection.near(doc.resolve(target))));
    const caret = view.coordsAtPos(target);
    window.scrollBy(0, caret.top - window.innerHeight / 2);
    for (let i = 0; i < 5; i++) await frame();
    await pause(200);
    const times = [];
    for (let round = 0; round < 15; round++) {
      const start = performance.now();
      view.dispatch(view.state.tr.insertText("a"));
      view.dom.getBoundingClientRect();
      times.push(performance.now() - start);
      await frame();
      await pause(20);
    }
    times.sort((a, b) => a - b);
    done({ typed: times[Math.floor(times.length / 2)], counter: counter() });
  })().catch((error) => done({ error: String(error) }));`;

async function run(driver, script, ...args) {
  const result = await driver.executeAsyncScript(script, ...args);
  if (result.error) throw new Error(`in the page: ${result.error}`);
  return result;
}

async function openPanel(driver) {
  await eventually(async () => {
    const open = await driver.executeScript(`
      document.dispatchEvent(
        new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true, cancelable: true }),
      );
      return document.querySelector('${FIELD}') !== null;`);
    assert.ok(open, "the search panel did not open");
  }, 20000);
}

function measure(size) {
  return withGeneratedSpace(size.bytes, async (driver) => {
    await driver.manage().setTimeouts({ script: 300000 });
    await openBenchSpace(driver);
    await openPanel(driver);
    const findLetter = await run(driver, MEASURE_FIND, LETTER_QUERY, runs);
    const find = await run(driver, MEASURE_FIND, QUERY, runs);
    const withQuery = await run(driver, MEASURE_TYPING, QUERY);
    const withoutQuery = await run(driver, MEASURE_TYPING, "");
    const [matches, letterMatches] = [find, findLetter].map(({ counter }) => {
      const total = Number(counter.split("/")[1]);
      assert.ok(total > 0, `no matches counted: "${counter}"`);
      return total;
    });
    return {
      size: size.label,
      bytes: size.bytes,
      query: QUERY,
      matches,
      findAndPaint: median(find.times),
      letterMatches,
      letterFindAndPaint: median(findLetter.times),
      typedWithQuery: withQuery.typed,
      typedWithoutQuery: withoutQuery.typed,
      samples: {
        findAndPaint: find.times,
        letterFindAndPaint: findLetter.times,
      },
    };
  });
}

const results = [];
for (const size of SIZES) {
  const result = await measure(size);
  results.push(result);
  console.log(
    `${size.label}, query "${QUERY}" with ${result.matches} matches (ms): ` +
      `find and paint ${result.findAndPaint.toFixed(1)} (median of ${runs}; ` +
      `"${LETTER_QUERY}" with ${result.letterMatches} matches ` +
      `${result.letterFindAndPaint.toFixed(1)}), ` +
      `typed character with the query ${result.typedWithQuery.toFixed(1)}, ` +
      `without ${result.typedWithoutQuery.toFixed(1)} (medians of 15)`,
  );
}
if (values.out) {
  await writeResults(values.out, results);
}

const [oneMB, twoMB] = results;
const growth = (key) => (twoMB[key] / oneMB[key]).toFixed(2);
console.log(
  `search at 1 MB: find and paint ${oneMB.findAndPaint.toFixed(0)} ms; typed character with ` +
    `an active query ${oneMB.typedWithQuery.toFixed(1)} ms (target < ${TARGETS.typedWithQuery1MB}), ` +
    `without ${oneMB.typedWithoutQuery.toFixed(1)} ms; growth to 2 MB: find and paint ` +
    `${growth("findAndPaint")} ("${LETTER_QUERY}" ${growth("letterFindAndPaint")}), typed ` +
    `character with the query ${growth("typedWithQuery")}`,
);
