// Search across spaces, over 10,000 generated spaces of about 10 KB: the host's first index
// build (and with 20,000 spaces, to see that it grows linearly), a query answered by the host,
// re-indexing one saved space, reconciling with nothing changed and the index's size, measured
// by the host benchmark; then, in the real program, the time from a typed query until its
// results are painted. Each figure is printed beside its target.
//
//   node bench/space-search.mjs --out bench/results/space-search.json
import { execFile } from "node:child_process";
import { copyFile, link, mkdir, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { promisify } from "node:util";
import {
  createSandbox,
  eventually,
  invokeHost,
  launch,
  origin,
  waitForPath,
} from "../tests/e2e/support/app.js";
import { generateSpaces, vocabulary } from "./space-search/generate-spaces.mjs";
import { median, writeResults } from "./support/results.mjs";

const SPACES = 10000;
const HOST_BENCH = "build/vellumar_search_bench";
const PAINT_RUNS = 5;
// Words from the most frequent (in every space) to rare ones, a phrase of two common words,
// two letters, and a word that is nowhere.
const WORD_RANKS = [0, 3, 10, 30, 100, 300, 1000, 3000, 10000];
const words = vocabulary();
const QUERIES = [
  ...WORD_RANKS.map((rank) => words[rank]),
  `${words[3]} ${words[10]}`,
  words[1].slice(0, 2),
  "qqzzxq",
];
const TARGETS = {
  buildMs: 15000,
  growth20k: 2.2,
  queryMs: 20,
  paintMs: 60,
  reindexOneMs: 10,
  reconcileUnchangedMs: 150,
  indexToText: 3,
};

const { values } = parseArgs({ options: { out: { type: "string" } } });

async function hostBench(folder, extra) {
  const { stdout } = await promisify(execFile)(
    HOST_BENCH,
    ["--spaces", folder, "--index", `${folder}.sqlite`, ...extra],
    { maxBuffer: 1 << 24 },
  );
  return JSON.parse(stdout);
}

/** The first `count` spaces of `from`, linked into a new folder `to`. */
async function linkSpaces(from, to, count) {
  await mkdir(to, { recursive: true });
  for (let index = 1; index <= count; index++) {
    const file = `Space ${index}.json`;
    await link(path.join(from, file), path.join(to, file));
  }
}

// From a new query in the overlay until the frame after the one that shows its answer has
// begun, that is until the results have been painted.
const MEASURE_PAINT = `
  const [query, runs, done] = arguments;
  const input = document.querySelector(".space-search input");
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const setQuery = (text) => {
    input.value = text;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const shown = () => {
    const mark = document.querySelector(".space-search .snippet mark");
    if (mark) return mark.textContent.toLowerCase() === query.toLowerCase();
    return document.querySelector(".space-search .no-match") !== null;
  };
  (async () => {
    const times = [];
    for (let run = 0; run < runs; run++) {
      setQuery("");
      await frame();
      await pause(200);
      const start = performance.now();
      setQuery(query);
      while (!shown()) await frame();
      await frame();
      times.push(performance.now() - start);
    }
    done({ times });
  })().catch((error) => done({ error: String(error) }));`;

// Measured on a space page: the spaces list of 10,000 cards takes seconds to lay all its cards
// out, which would be measured instead.
async function measurePaint(spacesFolder, indexFile) {
  const sandbox = await createSandbox();
  await linkSpaces(spacesFolder, sandbox.spaces, SPACES);
  // The index the host benchmark built serves, so the program only reconciles at its start.
  const cache = path.join(sandbox.cache, "org.vellumar.Vellumar");
  await mkdir(cache, { recursive: true });
  await copyFile(indexFile, path.join(cache, "search-index.sqlite"));
  const app = await launch(sandbox);
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 120000 });
    await waitForPath(driver, "/spaces", 60000);
    await driver.get(
      `${origin}/spaces/open?path=${encodeURIComponent("Space 1")}`,
    );
    await eventually(async () => {
      const { value } = await invokeHost(driver, "search_spaces", {
        query: "",
      });
      if (value?.indexing !== null) throw new Error("still indexing");
    }, 600000);
    await eventually(async () => {
      await driver.executeScript(`document.dispatchEvent(new KeyboardEvent("keydown",
        { key: "G", ctrlKey: true, shiftKey: true, bubbles: true }))`);
      if (
        !(await driver.executeScript(
          `return !!document.querySelector(".space-search input")`,
        ))
      )
        throw new Error("the search overlay did not open");
    }, 10000);
    const perQuery = [];
    for (const query of QUERIES) {
      const result = await driver.executeAsyncScript(
        MEASURE_PAINT,
        query,
        PAINT_RUNS,
      );
      if (result.error) throw new Error(result.error);
      perQuery.push({ query, ms: median(result.times) });
    }
    return perQuery;
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

const line = (label, value, target, unit, pass) =>
  console.log(
    `${label.padEnd(44)} ${value.toFixed(2).padStart(10)} ${unit.padEnd(3)} target ${
      unit === "x" ? "≤" : "<"
    } ${target} ${unit}  ${pass ? "ok" : "MISSED"}`,
  );

const root = path.join(
  os.tmpdir(),
  `vellumar-space-search-bench-${process.pid}`,
);
try {
  const all = path.join(root, "spaces-20000");
  const half = path.join(root, "spaces-10000");
  await generateSpaces({ folder: all, count: 2 * SPACES });
  await linkSpaces(all, half, SPACES);

  const host = await hostBench(
    half,
    QUERIES.flatMap((query) => ["--query", query]),
  );
  const doubled = await hostBench(all, ["--build-only"]);
  const paint = await measurePaint(half, `${half}.sqlite`);

  const figures = {
    buildMs: host.build.ms,
    buildCpuMs: host.build.cpuMs,
    build20kMs: doubled.build.ms,
    build20kCpuMs: doubled.build.cpuMs,
    growth20k: doubled.build.ms / host.build.ms,
    growth20kCpu: doubled.build.cpuMs / host.build.cpuMs,
    queryMs: host.search.ms,
    queryCpuMs: host.search.cpuMs,
    paintMs: median(paint.map((entry) => entry.ms)),
    reindexOneMs: host.reindexOne.ms,
    reindexOneCpuMs: host.reindexOne.cpuMs,
    reconcileUnchangedMs: host.reconcileUnchanged.ms,
    reconcileUnchangedCpuMs: host.reconcileUnchanged.cpuMs,
    indexBytes: host.indexBytes,
    textBytes: host.textBytes,
    indexToText: host.indexBytes / host.textBytes,
  };
  const [load] = os.loadavg();
  console.log(
    `search across ${SPACES} spaces (load average ${load.toFixed(1)} on ${os.cpus().length} processors; processor time in brackets)`,
  );
  line(
    "first index build",
    figures.buildMs,
    TARGETS.buildMs,
    "ms",
    figures.buildMs < TARGETS.buildMs,
  );
  line(
    `  (processor time)`,
    figures.buildCpuMs,
    TARGETS.buildMs,
    "ms",
    figures.buildCpuMs < TARGETS.buildMs,
  );
  line(
    "build of 20,000 against 10,000",
    figures.growth20k,
    TARGETS.growth20k,
    "x",
    figures.growth20k <= TARGETS.growth20k,
  );
  line(
    `  (processor time)`,
    figures.growth20kCpu,
    TARGETS.growth20k,
    "x",
    figures.growth20kCpu <= TARGETS.growth20k,
  );
  line(
    "query answered by the host (median)",
    figures.queryMs,
    TARGETS.queryMs,
    "ms",
    figures.queryMs < TARGETS.queryMs,
  );
  line(
    `  (processor time)`,
    figures.queryCpuMs,
    TARGETS.queryMs,
    "ms",
    figures.queryCpuMs < TARGETS.queryMs,
  );
  line(
    "results painted after the keystroke (median)",
    figures.paintMs,
    TARGETS.paintMs,
    "ms",
    figures.paintMs < TARGETS.paintMs,
  );
  line(
    "re-indexing one saved space",
    figures.reindexOneMs,
    TARGETS.reindexOneMs,
    "ms",
    figures.reindexOneMs < TARGETS.reindexOneMs,
  );
  line(
    `  (processor time)`,
    figures.reindexOneCpuMs,
    TARGETS.reindexOneMs,
    "ms",
    figures.reindexOneCpuMs < TARGETS.reindexOneMs,
  );
  line(
    "reconcile with nothing changed",
    figures.reconcileUnchangedMs,
    TARGETS.reconcileUnchangedMs,
    "ms",
    figures.reconcileUnchangedMs < TARGETS.reconcileUnchangedMs,
  );
  line(
    `  (processor time)`,
    figures.reconcileUnchangedCpuMs,
    TARGETS.reconcileUnchangedMs,
    "ms",
    figures.reconcileUnchangedCpuMs < TARGETS.reconcileUnchangedMs,
  );
  line(
    "index size against the indexed text",
    figures.indexToText,
    TARGETS.indexToText,
    "x",
    figures.indexToText <= TARGETS.indexToText,
  );

  if (values.out) {
    await writeResults(values.out, {
      spaces: SPACES,
      loadAverage: load,
      targets: TARGETS,
      figures,
      queries: host.search.queries,
      paint,
    });
  }
} finally {
  await rm(root, { recursive: true, force: true });
}
