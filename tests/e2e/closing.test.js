import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { generateDocument } from "../../bench/support/generate-document.mjs";
import { p, storedForm, text } from "../../web/testing/document-json.js";
import {
  createSandbox,
  eventually,
  launch,
  placeSpaces,
  runningPrograms,
  waitForPath,
} from "./support/app.js";
import {
  blockTexts,
  openSpace,
  pause,
  readSpace,
  type,
} from "./support/space-page.js";

// Saving a space this large takes a few seconds, so a second request to close comes while the
// first one still waits for the save.
const LARGE_SPACE_BYTES = 5 * 1024 * 1024;
const LARGE_SPACE_OPEN_MS = 60000;
// How long a page may stay silent before a second request to close takes it for stuck.
const STUCK_PAGE_SILENCE_MS = 5000;

/** The program's process in `sandbox`, and whether it has ended by now. */
async function theProgram(sandbox) {
  const [pid] = await runningPrograms(sandbox);
  return {
    pid,
    ended: async () => !(await runningPrograms(sandbox)).includes(pid),
  };
}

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

test("asking again to close a page that has been stuck for several seconds closes at once", () =>
  withProgram(async (app, sandbox) => {
    await app.driver.executeScript(
      "window.stuckWork = new Promise(() => {}); window.vellumarBeforeClose = () => window.stuckWork;",
    );
    const program = await theProgram(sandbox);
    process.kill(program.pid, "SIGTERM");
    await pause(STUCK_PAGE_SILENCE_MS + 500);
    assert.equal(await program.ended(), false);
    process.kill(program.pid, "SIGTERM");
    await eventually(
      async () => assert.equal(await program.ended(), true),
      2000,
    );
  }));

test("asking again to close while a large space is being saved keeps the last keys", async () => {
  const sandbox = await createSandbox();
  const content = [
    ...generateDocument(LARGE_SPACE_BYTES).content,
    storedForm(p(text("The last line"))),
  ];
  await placeSpaces(sandbox, {
    Large: JSON.stringify({ type: "doc", content }),
  });
  const app = await launch(sandbox);
  try {
    await app.driver
      .manage()
      .setTimeouts({ pageLoad: LARGE_SPACE_OPEN_MS, script: 60000 });
    await waitForPath(app.driver, "/spaces", 10000);
    await openSpace(app.driver, "Large", LARGE_SPACE_OPEN_MS);
    await type(app.driver, " and the last keys");

    // A double click on the close button, or two requests from the session ending.
    const program = await theProgram(sandbox);
    process.kill(program.pid, "SIGTERM");
    await pause(150);
    process.kill(program.pid, "SIGTERM");
    await eventually(
      async () => assert.equal(await program.ended(), true),
      60000,
    );

    const saved = blockTexts(await readSpace(sandbox, "Large"));
    assert.equal(saved.length, content.length);
    assert.equal(saved.at(-1), "The last line and the last keys");
  } finally {
    await app.quit();
    await sandbox.remove();
  }
});
