// Starts the real program under WebKitWebDriver, each run with its own HOME and XDG folders.
import { execFile, spawn } from "node:child_process";
import {
  chmod,
  mkdir,
  mkdtemp,
  readFile,
  readdir,
  rm,
  utimes,
  writeFile,
} from "node:fs/promises";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { Builder, By } from "selenium-webdriver";

const repoRoot = path.resolve(import.meta.dirname, "../../..");
export const programPath = path.join(repoRoot, "build/vellumar");
export const origin = "vellumar://app";

/** A fresh temporary HOME with its XDG folders; `remove()` deletes it all. */
export async function createSandbox() {
  const root = await mkdtemp(path.join(os.tmpdir(), "vellumar-e2e-"));
  const folders = {
    root,
    home: path.join(root, "home"),
    data: path.join(root, "data"),
    cache: path.join(root, "cache"),
    config: path.join(root, "config"),
    runtime: path.join(root, "runtime"),
  };
  for (const folder of Object.values(folders))
    await mkdir(folder, { recursive: true });
  await chmod(folders.runtime, 0o700);
  return {
    ...folders,
    documents: path.join(folders.home, "Documents"),
    spaces: path.join(folders.home, "Documents", "Vellumar", "Spaces"),
    env: {
      HOME: folders.home,
      XDG_DATA_HOME: folders.data,
      XDG_CACHE_HOME: folders.cache,
      XDG_CONFIG_HOME: folders.config,
      XDG_RUNTIME_DIR: folders.runtime,
    },
    // The web view's processes may still be writing their data as they end.
    remove: () =>
      rm(root, {
        recursive: true,
        force: true,
        maxRetries: 10,
        retryDelay: 100,
      }),
  };
}

/**
 * Writes files into the sandbox's Spaces folder, each `{ file, contents, modified }`: the full
 * file name, its text (empty unless given) and, when given, its modification time (a Date or
 * seconds since 1970).
 */
export async function placeSpaceFiles(sandbox, files) {
  await mkdir(sandbox.spaces, { recursive: true });
  for (const { file, contents = "", modified } of files) {
    const filePath = path.join(sandbox.spaces, file);
    await writeFile(filePath, contents);
    if (modified !== undefined) await utimes(filePath, modified, modified);
  }
}

/** Writes space files into the sandbox's Spaces folder, from `{ name: contents }`. */
export function placeSpaces(sandbox, spaces) {
  return placeSpaceFiles(
    sandbox,
    Object.entries(spaces).map(([name, contents]) => ({
      file: `${name}.json`,
      contents,
    })),
  );
}

/**
 * Makes a script the sandbox's default handler for http and https addresses; it records the
 * addresses it is given and the environment it last started with.
 */
export async function installFakeBrowser(sandbox) {
  const opened = path.join(sandbox.root, "opened.txt");
  const environment = path.join(sandbox.root, "browser-environment.txt");
  const script = path.join(sandbox.root, "fake-browser.sh");
  await writeFile(
    script,
    `#!/bin/sh\nenv > '${environment}'\nprintf '%s\\n' "$1" >> '${opened}'\n`,
  );
  await chmod(script, 0o755);
  const applications = path.join(sandbox.data, "applications");
  await mkdir(applications, { recursive: true });
  await writeFile(
    path.join(applications, "fake-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Fake browser",
      `Exec=${script} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;",
      "",
    ].join("\n"),
  );
  await writeFile(
    path.join(sandbox.config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n" +
      "x-scheme-handler/https=fake-browser.desktop\n",
  );
  return {
    openedUrls: async () =>
      (await readFile(opened, "utf8").catch(() => ""))
        .split("\n")
        .filter(Boolean),
    /** The variables the browser last started with, as a Map. */
    environment: async () =>
      new Map(
        (await readFile(environment, "utf8").catch(() => ""))
          .split("\n")
          .filter((line) => line.includes("="))
          .map((line) => [
            line.slice(0, line.indexOf("=")),
            line.slice(line.indexOf("=") + 1),
          ]),
      ),
  };
}

/** The process ids of the copies of the program running in `sandbox`. */
export async function runningPrograms(sandbox) {
  const home = `HOME=${sandbox.home}`;
  const pids = [];
  for (const pid of await readdir("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    const environment = await readFile(`/proc/${pid}/environ`, "utf8").catch(
      () => "",
    );
    const command = await readFile(`/proc/${pid}/cmdline`, "utf8").catch(
      () => "",
    );
    if (
      command.split("\0")[0] === programPath &&
      environment.split("\0").includes(home)
    ) {
      pids.push(Number(pid));
    }
  }
  return pids;
}

/**
 * Ends every copy of the program still running in `sandbox`. WebKitWebDriver leaves the program
 * running when no session could be made with it, and a copy left behind would keep the test
 * runner's output open.
 */
async function endProgramsIn(sandbox) {
  const signal = (pids, name) => pids.forEach((pid) => process.kill(pid, name));
  signal(await runningPrograms(sandbox), "SIGTERM");
  for (let waited = 0; waited < 5000; waited += 100) {
    if ((await runningPrograms(sandbox)).length === 0) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  signal(await runningPrograms(sandbox), "SIGKILL");
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, driverProcess, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (driverProcess.exitCode !== null)
      throw new Error("WebKitWebDriver ended early");
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1");
      socket.once("connect", () => socket.end(() => resolve(true)));
      socket.once("error", () => resolve(false));
    });
    if (open) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on port ${port}`);
}

/**
 * Starts the program in `sandbox` through WebKitWebDriver and returns the session.
 * `app.quit()` ends the session (closing the window) and the driver.
 */
export async function launch(sandbox, { automation = "1" } = {}) {
  const port = await freePort();
  const env = {
    ...process.env,
    ...sandbox.env,
    VELLUMAR_AUTOMATION: automation,
  };
  if (automation === null) delete env.VELLUMAR_AUTOMATION;
  const driverProcess = spawn(
    "WebKitWebDriver",
    [`--port=${port}`, "--host=127.0.0.1"],
    {
      env,
      stdio: ["ignore", "ignore", "inherit"],
    },
  );
  await waitForPort(port, driverProcess);
  const ended = new Promise((resolve) => driverProcess.once("exit", resolve));
  const stopDriver = async () => {
    driverProcess.kill("SIGTERM");
    await ended;
    await endProgramsIn(sandbox);
  };
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: "vellumar",
      "webkitgtk:browserOptions": { binary: programPath, args: [] },
    })
    .build()
    .catch(async (error) => {
      await stopDriver();
      throw error;
    });
  await driver
    .manage()
    .setTimeouts({ pageLoad: 10000, script: 10000, implicit: 0 });
  return {
    driver,
    async quit() {
      await driver.quit().catch(() => {});
      await stopDriver();
    },
  };
}

/** Waits until the page's path (and query) is `expected`. */
export async function waitForPath(driver, expected, timeoutMs = 5000) {
  let seen;
  await driver
    .wait(async () => {
      const url = new URL(await driver.getCurrentUrl());
      seen = url.pathname + url.search;
      return seen === expected;
    }, timeoutMs)
    .catch(() => {
      throw new Error(`the page did not reach ${expected}; it is at ${seen}`);
    });
}

/** Presses "Get started" until the page has started and answers by opening the list. */
export async function getStarted(driver) {
  await eventually(async () => {
    const [button] = await driver.findElements(
      By.xpath("//button[normalize-space()='Get started']"),
    );
    if (button) await button.click();
    await waitForPath(driver, "/spaces", 500);
  }, 10000);
}

/** Calls a host operation from the page, answering { value } or { error }. */
export function invokeHost(driver, op, args) {
  return driver.executeAsyncScript(
    `const [op, args, done] = arguments;
     window.vellumarHost.invoke(op, args).then(
       (value) => done({ value }),
       (error) => done({ error: String(error && error.message ? error.message : error) }));`,
    op,
    args,
  );
}

/** Presses the last of `keys` while holding the others, then lets them go in reverse order. */
export async function pressChord(driver, ...keys) {
  const actions = driver.actions();
  for (const key of keys.slice(0, -1)) actions.keyDown(key);
  actions.sendKeys(keys.at(-1));
  for (const key of keys.slice(0, -1).reverse()) actions.keyUp(key);
  await actions.perform();
}

/** Retries `attempt` until it resolves, for at most `timeoutMs`; then fails with its last error. */
export async function eventually(attempt, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await attempt();
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

/** Waits until the first element matching `css` shows `expected`. */
export async function waitForText(driver, css, expected, timeoutMs = 5000) {
  let seen;
  await driver
    .wait(async () => {
      // The page may be between documents while it loads: look again.
      try {
        const elements = await driver.findElements(By.css(css));
        seen = elements.length > 0 ? await elements[0].getText() : undefined;
      } catch (error) {
        seen = error.message;
      }
      return seen === expected;
    }, timeoutMs)
    .catch(() => {
      throw new Error(
        `expected "${expected}" in ${css}, saw ${JSON.stringify(seen)}`,
      );
    });
}

/**
 * Saves what the X display shows of the window (at the top left, `width` by `height`) as a PNG.
 * WebDriver's own screenshot never returns when the web view renders without acceleration.
 */
export async function saveScreenshot(
  file,
  { width = 1000, height = 700 } = {},
) {
  await mkdir(path.dirname(file), { recursive: true });
  return new Promise((resolve, reject) => {
    execFile(
      "import",
      ["-window", "root", "-crop", `${width}x${height}+0+0`, "+repage", file],
      (error) => (error ? reject(error) : resolve()),
    );
  });
}
