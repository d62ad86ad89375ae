// Proportional set sizes, from /proc, of the processes the benchmarks start in a sandbox.
import { readFile, readdir } from "node:fs/promises";
import { runningPrograms } from "../../tests/e2e/support/app.js";

const WEB_PROCESS_NAME = "WebKitWebProces";

const readProc = (pid, file) =>
  readFile(`/proc/${pid}/${file}`, "utf8").catch(() => "");

async function processIds() {
  return (await readdir("/proc")).filter((entry) => /^\d+$/.test(entry));
}

/** Proportional set size of process `pid`, in MB (0 when it has gone). */
async function pss(pid) {
  const rollup = await readProc(pid, "smaps_rollup");
  return Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) / 1024;
}

/** Summed proportional set size, in MB, of every process started in the sandbox. */
export async function sandboxPss(sandbox) {
  const home = `HOME=${sandbox.home}`;
  let megabytes = 0;
  for (const pid of await processIds()) {
    const environment = await readProc(pid, "environ");
    if (environment.split("\0").includes(home)) megabytes += await pss(pid);
  }
  return megabytes;
}

/** The parent of each running process, by process id. */
async function parents() {
  const parentOf = new Map();
  for (const pid of await processIds()) {
    // The command name in parentheses may hold spaces: the fields after it are fixed.
    const stat = await readProc(pid, "stat");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    parentOf.set(pid, fields[1]);
  }
  return parentOf;
}

/**
 * Proportional set size, in MB, of the web content process of the program running in the
 * sandbox: every WebKitWebProcess descended from it.
 */
export async function webProcessPss(sandbox) {
  const programs = new Set((await runningPrograms(sandbox)).map(String));
  if (programs.size === 0) throw new Error("the program is not running");
  const parentOf = await parents();
  const descendsFromProgram = (pid) => {
    for (let up = parentOf.get(pid); up && up !== "0"; up = parentOf.get(up)) {
      if (programs.has(up)) return true;
    }
    return false;
  };
  let megabytes = 0;
  let found = 0;
  for (const pid of parentOf.keys()) {
    const name = (await readProc(pid, "comm")).trim();
    if (name === WEB_PROCESS_NAME && descendsFromProgram(pid)) {
      megabytes += await pss(pid);
      found += 1;
    }
  }
  if (found === 0) throw new Error("no web process of the program was found");
  return megabytes;
}
