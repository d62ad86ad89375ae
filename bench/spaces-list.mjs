// Spaces list benchmark: in the real program, for 5,000 and 10,000 spaces, the time from a
// navigation to "/spaces" until the window is filled with cards and, separately, until the oldest
// space's card is in view at the end of the list, and the longest frame while scrolling through it;
// and the time from the quick switcher's shortcut until its list window is filled
// with rows (it only ever renders the rows in and near that window). The listing figure is the
// host's part of the list's first screen: the time the page waits for the folder's listing and
// each space file's status, called through the host bridge as the list does.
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
// is shown in, or once there are no more items to render. Once the list's first screen is filled
// the window is scrolled to its end, and the last card counts once the oldest space's card is in
// view. Then the list is scrolled through from the top a screen per frame, and the median and the
// longest frame are reported.
// All measurements run inside the page and report performance.now() differences, so the
// WebDriver round trips are not counted.
// The list is measured from a client-side navigation back from another page, as when the user
// leaves a space.
const MEASURE_LIST = `
  const [count, done] = arguments;
  const times = {};
  const lastName = "Space number " + (count - 1);
  const follow = (href) => {
    const link = Object.assign(document.createElement("a"), { href });
    document.body.append(link);
    link.click();
    link.remove();
  };
  // The page scrolls smoothly; the measure jumps, as dragging the scroll bar does.
  const jumpTo = (top) => scrollTo({ top, behavior: "instant" });
  const toEnd = () => jumpTo(document.scrollingElement.scrollHeight);
  let start;
  const away = () => {
    if (location.pathname !== "/welcome") return requestAnimationFrame(away);
    start = performance.now();
    follow("/spaces");
    requestAnimationFrame(check);
  };
  follow("/welcome");
  requestAnimationFrame(away);
  const lastInView = () => [...document.querySelectorAll(".spaces-grid .name")].some((name) => {
    if (name.textContent !== lastName) return false;
    const box = name.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= innerHeight;
  });
  const check = () => {
    const cards = document.querySelectorAll(".spaces-grid .name");
    const last = cards[cards.length - 1];
    if (times.firstScreen === undefined && last &&
        (cards.length === count || last.getBoundingClientRect().bottom >= innerHeight)) {
      times.firstScreen = performance.now() - start;
    }
    if (times.firstScreen !== undefined) toEnd();
    if (times.firstScreen !== undefined && lastInView()) {
      times.lastCard = performance.now() - start;
      jumpTo(0);
      return requestAnimationFrame(() => requestAnimationFrame(scrollThrough));
    }
    requestAnimationFrame(check);
  };
  let previous;
  const frames = [];
  const scrollThrough = (now) => {
    if (previous !== undefined) frames.push(now - previous);
    previous = now;
    if (scrollY + innerHeight < document.scrollingElement.scrollHeight - 1) {
      jumpTo(scrollY + innerHeight);
      return requestAnimationFrame(scrollThrough);
    }
    frames.sort((a, b) => a - b);
    times.worstFrame = frames.at(-1);
    times.medianFrame = frames[Math.floor(frames.length / 2)];
    jumpTo(0);
    // Lets the page settle, so that its last layout is not counted in the next measurement.
    setTimeout(() => done(times), 300);
  };`;

const MEASURE_LISTING = `
  const [done] = arguments;
  const folder = "Vellumar/Spaces";
  const call = (op, path) => window.vellumarHost.invoke(op, { path, baseDir: "Document" });
  const start = performance.now();
  call("read_dir", folder)
    .then((entries) => Promise.all(entries.map((entry) => call("stat", folder + "/" + entry.name))))
    .then(() => done(performance.now() - start));`;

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
    const lastCard = [];
    const worstFrame = [];
    const medianFrame = [];
    const switcher = [];
    const listing = [];
    for (let run = 0; run < runs; run++) {
      const list = await app.driver.executeAsyncScript(MEASURE_LIST, count);
      firstScreen.push(list.firstScreen);
      lastCard.push(list.lastCard);
      worstFrame.push(list.worstFrame);
      medianFrame.push(list.medianFrame);
      switcher.push(
        await app.driver.executeAsyncScript(MEASURE_SWITCHER, count),
      );
      listing.push(await app.driver.executeAsyncScript(MEASURE_LISTING));
    }
    return {
      count,
      firstScreen,
      lastCard,
      medianFrame,
      worstFrame,
      switcher,
      listing,
    };
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

const MEASURES = {
  firstScreen: "list first screen",
  lastCard: "last card",
  medianFrame: "median scrolling frame",
  worstFrame: "worst scrolling frame",
  switcher: "switcher",
  listing: "host listing",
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
    `${ms(small.switcher)} (target < ${TARGET_MS}), last card ${ms(small.lastCard)}; growth to ` +
    `${large.count}: list first screen ${growth("firstScreen")}, switcher ${growth("switcher")} ` +
    `(target <= ${GROWTH_TARGET}), last card ${growth("lastCard")}`,
);
