// Start-up benchmark: spawns the floor program and Vellumar in turn, each run in its own HOME and XDG
// folders, and measures the time to the "window shown" line (the window mapped), the time to the
// "page loaded:" line and the peak total PSS of the process tree.
//
//   node bench/startup.mjs --floor build/bench/floor --vellumar build/vellumar \
//     --out bench/results/startup.json [--runs 5] [--warmup 1]
import { spawn } from "node:child_process";
import { accessSync, constants, readFileSync, readdirSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { createSandbox, placeSpaces } from "../tests/e2e/support/app.js";
import { median, writeResults } from "./support/results.mjs";

const SAMPLE_INTERVAL_MS = 50;
const SETTLE_AFTER_LOAD_MS = 2500;
const LOAD_TIMEOUT_MS = 20000;
const TERM_GRACE_MS = 5000;
const DESCENDANT_GRACE_MS = 2000;
const STARTUP_RATIO_TARGET = 1.2;
const MEMORY_TARGET_MB = 150;
// Vellumar prefixes its log lines with the program name, so the text may follow a prefix.
const PAGE_LOADED = /\bpage loaded: \S+/;
const WINDOW_SHOWN = /\bwindow shown$/;

const SPACE_FIXTURES = {
  Groceries:
    '{"type":"doc","content":[{"type":"heading","attrs":{"textAlign":null,"level":1},"content":[{"type":"text","text":"Groceries"}]},{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"Apples, bread, coffee."}]}]}',
  "Meeting notes":
    '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","marks":[{"type":"bold"}],"text":"Agenda"},{"type":"text","text":" for Monday."}]}]}',
  Ideas:
    '{"type":"doc","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"A garden of small notes."}]}]}',
  Empty: "",
};

class RunError extends Error {}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function readOptions() {
  const { values } = parseArgs({
    options: {
      floor: { type: "string" },
      vellumar: { type: "string" },
      out: { type: "string" },
      runs: { type: "string", default: "5" },
      warmup: { type: "string", default: "1" },
    },
  });
  for (const name of ["floor", "vellumar", "out"]) {
    if (!values[name]) throw new RunError(`missing --${name}`);
  }
  const runs = Number(values.runs);
  const warmup = Number(values.warmup);
  if (!Number.isInteger(runs) || runs < 1)
    throw new RunError(`--runs must be a positive integer`);
  if (!Number.isInteger(warmup) || warmup < 0)
    throw new RunError(`--warmup must be an integer >= 0`);
  return { ...values, runs, warmup };
}

/** A fresh HOME with its XDG folders; Vellumar's also holds a few spaces so it goes on to the list. */
async function createBenchSandbox(withSpaces) {
  const sandbox = await createSandbox();
  if (withSpaces) {
    await placeSpaces(sandbox, SPACE_FIXTURES);
  }
  return sandbox;
}

function readProcText(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, "utf8");
  } catch {
    return null;
  }
}

function childrenOf(pid) {
  let tasks;
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
  const children = [];
  for (const task of tasks) {
    const text = readProcText(pid, `task/${task}/children`) ?? "";
    for (const child of text.split(" "))
      if (child.trim()) children.push(Number(child));
  }
  return children;
}

/** The process and all its descendants that are alive now. */
function processTree(rootPid) {
  const tree = [];
  const pending = [rootPid];
  while (pending.length > 0) {
    const pid = pending.pop();
    if (tree.includes(pid)) continue;
    tree.push(pid);
    pending.push(...childrenOf(pid));
  }
  return tree;
}

function pssKb(pid) {
  const match = /^Pss:\s+(\d+) kB$/m.exec(
    readProcText(pid, "smaps_rollup") ?? "",
  );
  return match ? Number(match[1]) : null;
}

function processName(pid) {
  const argv0 = (readProcText(pid, "cmdline") ?? "").split("\0")[0];
  return argv0
    ? path.basename(argv0)
    : (readProcText(pid, "comm") ?? "?").trim();
}

/**
 * WebKit processes on the machine outside the measured tree. They share library pages with the measured
 * processes, so while they run the PSS of those pages is split with them and the total reads lower.
 */
function countOtherWebKitProcesses(measuredPids) {
  return readdirSync("/proc")
    .filter(
      (entry) => /^\d+$/.test(entry) && !measuredPids.includes(Number(entry)),
    )
    .filter((pid) => processName(pid).startsWith("WebKit")).length;
}

/** Follows the total PSS of a process tree and keeps the largest sample with its split by process. */
class PeakSampler {
  constructor(rootPid) {
    this.rootPid = rootPid;
    this.names = new Map();
    this.peakKb = 0;
    this.peakByProcess = {};
    this.samples = 0;
  }

  sample() {
    let totalKb = 0;
    const byProcess = {};
    for (const pid of processTree(this.rootPid)) {
      const kb = pssKb(pid);
      if (kb === null) continue;
      if (!this.names.has(pid)) this.names.set(pid, processName(pid));
      const name = this.names.get(pid);
      byProcess[name] = (byProcess[name] ?? 0) + kb;
      totalKb += kb;
    }
    this.samples += 1;
    if (totalKb > this.peakKb) {
      this.peakKb = totalKb;
      this.peakByProcess = byProcess;
    }
  }

  /** Every process seen during the run, still alive, by pid and name. */
  livingProcesses() {
    return [...this.names].filter(([pid, name]) => {
      const argv0 = (readProcText(pid, "cmdline") ?? "").split("\0")[0];
      return argv0 !== "" && path.basename(argv0) === name;
    });
  }
}

function waitForExit(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null)
    return Promise.resolve(true);
  return Promise.race([
    new Promise((resolve) => child.once("exit", () => resolve(true))),
    sleep(ms).then(() => false),
  ]);
}

/** SIGTERM, then SIGKILL after the grace time; then clears any descendant left behind. */
async function stopProgram(child, sampler) {
  child.kill("SIGTERM");
  let forced = false;
  if (!(await waitForExit(child, TERM_GRACE_MS))) {
    forced = true;
    child.kill("SIGKILL");
    await waitForExit(child, TERM_GRACE_MS);
  }
  const deadline = Date.now() + DESCENDANT_GRACE_MS;
  while (sampler.livingProcesses().length > 0 && Date.now() < deadline)
    await sleep(50);
  const leftover = sampler.livingProcesses();
  for (const [pid] of leftover) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // Gone between the check and the signal.
    }
  }
  return {
    exitCode: child.exitCode,
    signal: child.signalCode,
    forced,
    killedLeftovers: leftover.map(([, name]) => name),
  };
}

async function measureOnce(program) {
  const sandbox = await createBenchSandbox(program.withSpaces);
  const env = { ...process.env, ...sandbox.env, ...program.env };
  delete env.XDG_DOCUMENTS_DIR;
  const output = [];
  const startedAt = performance.now();
  const child = spawn(program.path, [], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const sampler = new PeakSampler(child.pid);
  const ticker = setInterval(() => sampler.sample(), SAMPLE_INTERVAL_MS);
  sampler.sample();
  try {
    let shownAt = null;
    const loadedAt = await new Promise((resolve, reject) => {
      let pending = "";
      const timer = setTimeout(
        () =>
          reject(
            new RunError(`no "page loaded:" line within ${LOAD_TIMEOUT_MS} ms`),
          ),
        LOAD_TIMEOUT_MS,
      );
      child.stdout.on("data", (chunk) => output.push(chunk.toString()));
      child.stderr.on("data", (chunk) => {
        const now = performance.now();
        output.push(chunk.toString());
        pending += chunk.toString();
        const lines = pending.split("\n");
        pending = lines.pop();
        if (shownAt === null && lines.some((line) => WINDOW_SHOWN.test(line)))
          shownAt = now;
        if (lines.some((line) => PAGE_LOADED.test(line))) {
          clearTimeout(timer);
          resolve(now);
        }
      });
      child.once("error", (error) => {
        clearTimeout(timer);
        reject(new RunError(`cannot start ${program.path}: ${error.message}`));
      });
      child.once("exit", (code, signal) => {
        clearTimeout(timer);
        reject(
          new RunError(`exited (${signal ?? code}) before "page loaded:"`),
        );
      });
    });
    await sleep(SETTLE_AFTER_LOAD_MS);
    sampler.sample();
    const otherWebKitProcesses = countOtherWebKitProcesses(
      processTree(child.pid),
    );
    clearInterval(ticker);
    const stop = await stopProgram(child, sampler);
    if (shownAt === null)
      throw new RunError(`no "window shown" line before "page loaded:"`);
    return {
      shownMs: Math.round(shownAt - startedAt),
      startupMs: Math.round(loadedAt - startedAt),
      peakPssKb: sampler.peakKb,
      peakPssKbByProcess: sampler.peakByProcess,
      samples: sampler.samples,
      otherWebKitProcesses,
      ...stop,
    };
  } catch (error) {
    clearInterval(ticker);
    await stopProgram(child, sampler);
    const tail = output.join("").trim().split("\n").slice(-20).join("\n");
    throw new RunError(
      `${program.name}: ${error.message}\n--- output (last lines) ---\n${tail}`,
    );
  } finally {
    await sandbox.remove();
  }
}

function spread(values) {
  return {
    median: median(values),
    min: Math.min(...values),
    max: Math.max(...values),
  };
}

function summarise(runs) {
  return {
    shownMs: spread(runs.map((run) => run.shownMs)),
    startupMs: spread(runs.map((run) => run.startupMs)),
    peakMb: spread(runs.map((run) => run.peakPssKb / 1024)),
  };
}

/** Median PSS per process name over the runs, largest first. */
function medianSplit(runs) {
  const names = new Set(
    runs.flatMap((run) => Object.keys(run.peakPssKbByProcess)),
  );
  return [...names]
    .map((name) => [
      name,
      median(runs.map((run) => run.peakPssKbByProcess[name] ?? 0)) / 1024,
    ])
    .sort((a, b) => b[1] - a[1]);
}

function printReport(programs, summaries) {
  const mb = (value) => value.toFixed(0);
  const rows = programs.map((program) => {
    const { shownMs, startupMs, peakMb } = summaries[program.name];
    return [
      program.name,
      String(program.runs.length),
      `${mb(shownMs.median)} (${shownMs.min}-${shownMs.max})`,
      `${mb(startupMs.median)} (${startupMs.min}-${startupMs.max})`,
      `${mb(peakMb.median)} (${mb(peakMb.min)}-${mb(peakMb.max)})`,
    ];
  });
  const header = [
    "program",
    "runs",
    "window shown ms median (min-max)",
    "page loaded ms median (min-max)",
    "peak PSS MB median (min-max)",
  ];
  const widths = header.map((title, column) =>
    Math.max(title.length, ...rows.map((row) => row[column].length)),
  );
  for (const row of [header, ...rows]) {
    console.log(
      row
        .map((cell, column) => cell.padEnd(widths[column]))
        .join("  ")
        .trimEnd(),
    );
  }
  for (const program of programs) {
    const split = medianSplit(program.runs).map(
      ([name, value]) => `${name} ${mb(value)}`,
    );
    console.log(
      `${program.name} peak by process (MB, median): ${split.join(", ")}`,
    );
  }
  const floor = summaries.floor;
  const vellumar = summaries.vellumar;
  const ratio = vellumar.shownMs.median / floor.shownMs.median;
  const loadedRatio = vellumar.startupMs.median / floor.startupMs.median;
  console.log(
    `window shown ratio ${ratio.toFixed(2)} (target <= ${STARTUP_RATIO_TARGET}), ` +
      `page loaded ratio ${loadedRatio.toFixed(2)}; ` +
      `memory vellumar ${mb(vellumar.peakMb.median)} MB (target < ${MEMORY_TARGET_MB} MB), ` +
      `floor ${mb(floor.peakMb.median)} MB`,
  );
  return ratio;
}

function warnAboutStops(program, run) {
  if (run.forced)
    console.error(
      `warning: ${program.name} ignored SIGTERM for ${TERM_GRACE_MS} ms; killed`,
    );
  if (run.killedLeftovers.length > 0) {
    console.error(
      `warning: ${program.name} left ${run.killedLeftovers.join(", ")} running; killed`,
    );
  }
}

function assertExecutable(file) {
  try {
    accessSync(file, constants.X_OK);
  } catch {
    throw new RunError(
      `${file} is missing or not executable (build it first: make build)`,
    );
  }
}

async function main() {
  const options = readOptions();
  if (!process.env.DISPLAY)
    throw new RunError("no DISPLAY: run under xvfb-run (see `make bench`)");
  const programs = [
    {
      name: "floor",
      path: path.resolve(options.floor),
      env: {},
      withSpaces: false,
      runs: [],
    },
    {
      name: "vellumar",
      path: path.resolve(options.vellumar),
      env: { VELLUMAR_LOG: "debug" },
      withSpaces: true,
      runs: [],
    },
  ];
  for (const program of programs) assertExecutable(program.path);
  for (let round = 0; round < options.warmup + options.runs; round += 1) {
    const label =
      round < options.warmup ? "warm-up" : `run ${round - options.warmup + 1}`;
    for (const program of programs) {
      const run = await measureOnce(program);
      const others = run.otherWebKitProcesses
        ? ` (${run.otherWebKitProcesses} other WebKit processes running)`
        : "";
      console.log(
        `${program.name} ${label}: shown ${run.shownMs} ms, loaded ${run.startupMs} ms, ${(run.peakPssKb / 1024).toFixed(0)} MB${others}`,
      );
      warnAboutStops(program, run);
      if (round >= options.warmup) program.runs.push(run);
    }
  }
  const summaries = Object.fromEntries(
    programs.map((p) => [p.name, summarise(p.runs)]),
  );
  const ratio = printReport(programs, summaries);
  const results = {
    date: new Date().toISOString(),
    host: {
      kernel: os.release(),
      cpus: os.cpus().length,
      memoryMb: Math.round(os.totalmem() / 2 ** 20),
    },
    method: {
      warmupRounds: options.warmup,
      sampleIntervalMs: SAMPLE_INTERVAL_MS,
      settleAfterLoadMs: SETTLE_AFTER_LOAD_MS,
      startupRatio:
        'median time to the "window shown" line (the window mapped), Vellumar over the floor',
      memory:
        "total PSS (smaps_rollup) of the process and its descendants; MB = 1024 kB",
    },
    startupRatio: ratio,
    programs: Object.fromEntries(
      programs.map((p) => [
        p.name,
        { path: p.path, summary: summaries[p.name], runs: p.runs },
      ]),
    ),
  };
  await writeResults(options.out, results);
}

main().catch((error) => {
  console.error(error instanceof RunError ? `bench: ${error.message}` : error);
  process.exit(1);
});
