// Spaces list benchmark: in the real program, for 5,000 and 10,000 spaces, the time from a
// navigation to "/spaces" until the window is filled with cards and, separately, until every card
// is in the page; and the time from the quick switcher's shortcut until its list window is filled
// with rows (it only ever renders the rows in and near that window).
//
//   node bench/spaces-list.mjs --out bench/results/spaces-list.json [--runs 5]
import { parseArgs } from "node:util";
import {
  createSandbox,
  launch,
  placeSpaceFiles,
  waitForPath,
} from "../tests/e2e/support/app.js";
import { median, writeResults } from "./support/results.mjs";

const SIZES = [5000, 10000];
const TARGET_MS = 500;
const GROWTH_TARGET = 2.2;

const { values } = parseArgs({
  options: { out: { type: "string" }, runs: { type: "string", default: "5" } },
});
const runs = Number(values.runs);

/** `count` spaces an hour apart, the newest now. */
function placeNumberedSpaces(sandbox, count) {
  const now = Date.now() / 1000;
  return placeSpaceFiles(
    sandbox,
    Array.from({ length: count }, (_, index) => ({
      file: `Space number ${index}.json`,
      contents: "{}",
      modified: now - index * 3600,
    })),
  );
}

// A screen counts as filled once its last rendered item reaches the bottom edge of the area it
// is shown in, or once there are no more items to render.
// Both measurements run inside the page and report performance.now() differences, so the
// WebDriver round trips are not counted.
// The list is measured from a client-side navigation back from another page, as when the user
// leaves a space.
const MEASURE_LIST = `
  const [count, done] = arguments;
  const times = {};
  const follow = (href) => {
    const link = Object.assign(document.createElement("a"), { href });
    document.body.append(link);
    link.click();
    link.remove();
  };
  let start;
  const away = () => {
    if (location.pathname !== "/welcome") return requestAnimationFrame(away);
    start = performance.now();
    follow("/spaces");
    requestAnimationFrame(check);
  };
  follow("/welcome");
  requestAnimationFrame(away);
  const check = () => {
    const cards = document.querySelectorAll(".spaces-grid .name");
    const last = cards[cards.length - 1];
    if (times.firstScreen === undefined && last &&
        (cards.length === count || last.getBoundingClientRect().bottom >= innerHeight)) {
      times.firstScreen = performance.now() - start;
    }
    if (cards.length === count) {
      times.allCards = performance.now() - start;
      // Lets the page settle, so that its last layout is not counted in the next measurement.
      return setTimeout(() => done(times), 300);
    }
    requestAnimationFrame(check);
  };`;

const MEASURE_SWITCHER = `
  const [count, done] = arguments;
  const start = performance.now();
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "F", ctrlKey: true, shiftKey: true, bubbles: true }));
  const filled = () => {
    const list = document.getElementById("quick-switcher-list");
    const rows = list?.querySelectorAll(".item") ?? [];
    const last = rows[rows.length - 1];
    return last && (rows.length === count ||
      last.getBoundingClientRect().bottom >= list.getBoundingClientRect().bottom);
  };
  const check = () => {
    if (!filled()) return requestAnimationFrame(check);
    const elapsed = performance.now() - start;
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    setTimeout(() => done(elapsed), 300);
  };
  requestAnimationFrame(check);`;

async function measure(count) {
  const sandbox = await createSandbox();
  await placeNumberedSpaces(sandbox, count);
  const app = await launch(sandbox);
  try {
    await app.driver.manage().setTimeouts({ script: 60000 });
    await waitForPath(app.driver, "/spaces", 30000);
    const firstScreen = [];
    const allCards = [];
    const switcher = [];
    for (let run = 0; run < runs; run++) {
      const list = await app.driver.executeAsyncScript(MEASURE_LIST, count);
      firstScreen.push(list.firstScreen);
      allCards.push(list.allCards);
      switcher.push(
        await app.driver.executeAsyncScript(MEASURE_SWITCHER, count),
      );
    }
    return { count, firstScreen, allCards, switcher };
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

const MEASURES = {
  firstScreen: "list first screen",
  allCards: "all cards",
  switcher: "switcher",
};
const ms = (numbers) => `${median(numbers).toFixed(0)} ms`;
const runsOf = (numbers) => numbers.map((value) => value.toFixed(0)).join("/");

const results = [];
for (const count of SIZES) {
  const result = await measure(count);
  results.push(result);
  const parts = Object.entries(MEASURES).map(
    ([key, label]) => `${label} ${ms(result[key])} (${runsOf(result[key])})`,
  );
  console.log(`${count} spaces, medians of ${runs}: ${parts.join(", ")}`);
}
if (values.out) await writeResults(values.out, results);
const [small, large] = results;
const growth = (key) => (median(large[key]) / median(small[key])).toFixed(2);
console.log(
  `spaces list at ${small.count}: list first screen ${ms(small.firstScreen)}, switcher ` +
    `${ms(small.switcher)} (target < ${TARGET_MS}), all cards ${ms(small.allCards)}; growth to ` +
    `${large.count}: list first screen ${growth("firstScreen")}, switcher ${growth("switcher")} ` +
    `(target <= ${GROWTH_TARGET}), all cards ${growth("allCards")}`,
);
