// Spaces list benchmark: in the real program, the time from a navigation to "/spaces" until every
// card is in the page, and from the quick switcher's shortcut until every name is listed, for
// 5,000 and 10,000 spaces.
//
//   node bench/spaces-list.mjs --out bench/results/spaces-list.json [--runs 5]
import { mkdir, utimes, writeFile } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import {
  createSandbox,
  launch,
  waitForPath,
} from "../tests/e2e/support/app.js";

const SIZES = [5000, 10000];
const TARGET_MS = 500;
const GROWTH_TARGET = 2.2;

const { values } = parseArgs({
  options: { out: { type: "string" }, runs: { type: "string", default: "5" } },
});
const runs = Number(values.runs);

const median = (numbers) => {
  const sorted = [...numbers].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2
    ? sorted[middle]
    : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function placeSpaces(sandbox, count) {
  await mkdir(sandbox.spaces, { recursive: true });
  const now = Date.now() / 1000;
  for (let index = 0; index < count; index++) {
    const file = path.join(sandbox.spaces, `Space number ${index}.json`);
    await writeFile(file, "{}");
    const modified = now - index * 3600;
    await utimes(file, modified, modified);
  }
}

// Both measurements run inside the page and report performance.now() differences, so the
// WebDriver round trips are not counted.
// The list is measured from a client-side navigation back from another page, as when the user
// leaves a space.
const MEASURE_LIST = `
  const [count, done] = arguments;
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
  const check = () =>
    document.querySelectorAll(".spaces-grid .name").length === count
      ? done(performance.now() - start)
      : requestAnimationFrame(check);`;

const MEASURE_SWITCHER = `
  const [count, done] = arguments;
  const start = performance.now();
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "F", ctrlKey: true, shiftKey: true, bubbles: true }));
  const check = () => {
    if (document.querySelectorAll(".item").length !== count) return requestAnimationFrame(check);
    const elapsed = performance.now() - start;
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    setTimeout(() => done(elapsed), 300);
  };
  requestAnimationFrame(check);`;

async function measure(count) {
  const sandbox = await createSandbox();
  await placeSpaces(sandbox, count);
  const app = await launch(sandbox);
  try {
    await app.driver.manage().setTimeouts({ script: 60000 });
    await waitForPath(app.driver, "/spaces", 30000);
    const list = [];
    const switcher = [];
    for (let run = 0; run < runs; run++) {
      list.push(await app.driver.executeAsyncScript(MEASURE_LIST, count));
      switcher.push(
        await app.driver.executeAsyncScript(MEASURE_SWITCHER, count),
      );
    }
    return { count, list, switcher };
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

const results = [];
for (const count of SIZES) {
  const result = await measure(count);
  results.push(result);
  console.log(
    `${count} spaces: list ${median(result.list).toFixed(0)} ms, switcher ${median(result.switcher).toFixed(0)} ms ` +
      `(medians of ${runs}; list ${result.list.map((ms) => ms.toFixed(0)).join("/")}, ` +
      `switcher ${result.switcher.map((ms) => ms.toFixed(0)).join("/")})`,
  );
}
if (values.out) {
  await mkdir(path.dirname(values.out), { recursive: true });
  await writeFile(values.out, JSON.stringify(results, null, 2));
}
const [small, large] = results;
const growth = (key) => (median(large[key]) / median(small[key])).toFixed(2);
console.log(
  `spaces list at ${small.count}: list ${median(small.list).toFixed(0)} ms, switcher ` +
    `${median(small.switcher).toFixed(0)} ms (target < ${TARGET_MS}); growth to ${large.count}: list ` +
    `${growth("list")}, switcher ${growth("switcher")} (target <= ${GROWTH_TARGET})`,
);
