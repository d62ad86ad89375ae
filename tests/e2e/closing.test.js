import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import {
  createSandbox,
  eventually,
  launch,
  runningPrograms,
  waitForPath,
} from "./support/app.js";

/**
 * Runs `steps(app, sandbox)` in the program started on the spaces list, and
 * ends the program and its sandbox afterwards.
 */
async function withProgram(steps) {
  const sandbox = await createSandbox();
  await mkdir(sandbox.spaces, { recursive: true });
  const app = await launch(sandbox);
  try {
    await waitForPath(app.driver, "/spaces");
    await steps(app, sandbox);
  } finally {
    await app.quit();
    await sandbox.remove();
  }
}

test("closing the window lets the page finish its work first", () =>
  withProgram(async (app, sandbox) => {
    await app.driver.executeScript(`
    window.vellumarBeforeClose = async () => {
      await new Promise((resolve) => setTimeout(resolve, 300));
      await window.vellumarHost.invoke("write_text_file", {
        path: "Vellumar/Spaces/last.json",
        contents: "written while closing",
      });
    };`);
    await app.driver.close();
    const written = await eventually(() =>
      readFile(path.join(sandbox.spaces, "last.json"), "utf8"),
    );
    assert.equal(written, "written while closing");
  }));

test("closing waits for page work that takes a while", () =>
  withProgram(async (app, sandbox) => {
    await app.driver.executeScript(`
    window.vellumarBeforeClose = async () => {
      for (let step = 1; step <= 20; step++) {
        await new Promise((resolve) => setTimeout(resolve, 250));
        await window.vellumarHost.invoke("write_text_file", {
          path: "Vellumar/Spaces/last.json",
          contents: "step " + step,
        });
      }
    };`);
    await app.driver.close();
    await eventually(
      async () =>
        assert.equal(
          await readFile(path.join(sandbox.spaces, "last.json"), "utf8"),
          "step 20",
        ),
      15000,
    );
  }));

test("asking again to close while the page is stuck closes at once", () =>
  withProgram(async (app, sandbox) => {
    await app.driver.executeScript(
      "window.vellumarBeforeClose = () => new Promise(() => {});",
    );
    const [program] = await runningPrograms(sandbox);
    process.kill(program, "SIGTERM");
    await app.driver.executeScript("return 1");
    process.kill(program, "SIGTERM");
    await eventually(async () =>
      assert.deepEqual(await runningPrograms(sandbox), []),
    );
  }));
