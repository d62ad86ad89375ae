import assert from "node:assert/strict";
import { existsSync, watch } from "node:fs";
import {
  chmod,
  mkdir,
  readFile,
  readdir,
  rmdir,
  unlink,
  utimes,
  writeFile,
} from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  placeSpaceFiles,
  placeSpaces,
  runningPrograms,
  waitForPath,
} from "./support/app.js";
import {
  LARGE_DOCUMENT,
  LARGE_SPACE_OPEN_MS,
  openLargeSpace,
} from "./support/large-space.js";
import {
  blockTexts,
  documentOf,
  openSpace,
  readSpace,
  spaceUrlPath,
  type,
} from "./support/space-page.js";

const FAILED_SAVE = /^Not saved: .+\. Your text is still here\.$/;

/** The texts of the lines the page shows about saving. */
async function saveStatusLines(driver) {
  const lines = await driver.findElements(By.css(".save-status p"));
  return Promise.all(lines.map((line) => line.getText()));
}

/** The texts of the editor's top-level blocks as the window shows them. */
const shownBlocks = (driver) =>
  driver.executeScript(
    "return [...document.querySelector('.ProseMirror').children].map((block) => block.textContent)",
  );

/** Asks the program to close its window, as the desktop does when the session ends. */
async function requestClose(sandbox) {
  const [pid] = await runningPrograms(sandbox);
  process.kill(pid, "SIGTERM");
}

/**
 * Makes every write of a space's file fail, as on a full disk, by putting a
 * folder where its file was; the returned function puts things right.
 */
async function breakSpaceFile(sandbox, name) {
  const file = path.join(sandbox.spaces, `${name}.json`);
  await unlink(file);
  await mkdir(file);
  return () => rmdir(file);
}

async function waitForFailedSave(driver) {
  await eventually(async () => {
    const [line] = await saveStatusLines(driver);
    assert.match(line ?? "", FAILED_SAVE);
  });
}

describe("a save that fails", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, {
      Full: documentOf("full"),
      Closing: documentOf("closing"),
    });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("is shown on the page until a save succeeds, and Back stays on the page meanwhile", async () => {
    await openSpace(app.driver, "Full");
    const repair = await breakSpaceFile(sandbox, "Full");
    await type(app.driver, " kept");
    await waitForFailedSave(app.driver);

    await app.driver.findElement(By.css(".back-btn")).click();
    await waitForPath(app.driver, spaceUrlPath("Full"));
    assert.deepEqual(await shownBlocks(app.driver), ["full kept"]);

    await repair();
    // The editor may draw the paragraph anew as the page takes in the repaired file.
    await eventually(() =>
      app.driver.findElement(By.css(".ProseMirror p")).click(),
    );
    await type(app.driver, Key.END, " and saved");
    await eventually(async () => {
      assert.deepEqual(await saveStatusLines(app.driver), []);
      assert.deepEqual(blockTexts(await readSpace(sandbox, "Full")), [
        "full kept and saved",
      ]);
    });
  });

  test("asks before the window closes, and Cancel keeps the window and the text", async () => {
    await openSpace(app.driver, "Closing");
    const repair = await breakSpaceFile(sandbox, "Closing");
    await type(app.driver, " unsaved");
    await waitForFailedSave(app.driver);

    await requestClose(sandbox);
    const question = await app.driver.wait(until.alertIsPresent(), 10000);
    assert.match(
      await question.getText(),
      /^Not saved: .+\. Close the window and lose the unsaved text\?$/,
    );
    await question.dismiss();
    assert.deepEqual(await shownBlocks(app.driver), ["closing unsaved"]);

    await repair();
    await requestClose(sandbox);
    await eventually(async () =>
      assert.deepEqual(await runningPrograms(sandbox), []),
    );
    assert.deepEqual(blockTexts(await readSpace(sandbox, "Closing")), [
      "closing unsaved",
    ]);
  });
});

describe("a space changed by another program", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, {
      Synced: documentOf("first", "second", "third"),
      Both: documentOf("ours"),
    });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("shows the new text when the window regains the focus and nothing is unsaved", async () => {
    await openSpace(app.driver, "Synced");
    const newText = documentOf("first", "second, synced", "third");
    await writeFile(path.join(sandbox.spaces, "Synced.json"), newText);

    await app.driver.executeScript("window.dispatchEvent(new Event('focus'))");
    await eventually(async () =>
      assert.deepEqual(await shownBlocks(app.driver), [
        "first",
        "second, synced",
        "third",
      ]),
    );
    await type(app.driver, "!");
    await eventually(async () =>
      assert.deepEqual(blockTexts(await readSpace(sandbox, "Synced")), [
        "first",
        "second, synced",
        "third!",
      ]),
    );
    const files = await readdir(sandbox.spaces);
    assert.deepEqual(
      files.filter((file) => file.includes("changed elsewhere")),
      [],
    );
  });

  test("while it is being edited keeps the other version as a space beside it and says so", async () => {
    await openSpace(app.driver, "Both");
    const theirs = documentOf("theirs");
    await type(app.driver, " and mine");
    await writeFile(path.join(sandbox.spaces, "Both.json"), theirs);

    const copyName = await eventually(async () => {
      const [copy] = (await readdir(sandbox.spaces)).filter((file) =>
        file.startsWith("Both (changed elsewhere "),
      );
      assert.match(
        copy ?? "",
        /^Both \(changed elsewhere \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\)\.json$/,
      );
      return copy.slice(0, -".json".length);
    });
    assert.equal(await readSpace(sandbox, copyName), theirs);
    await eventually(async () =>
      assert.deepEqual(blockTexts(await readSpace(sandbox, "Both")), [
        "ours and mine",
      ]),
    );
    assert.deepEqual(await saveStatusLines(app.driver), [
      `"Both" was changed by another program; that version is kept as the space "${copyName}".`,
    ]);
  });
});

/** Waits for the space that keeps another program's version of `name`; gives its name. */
async function keptCopyOf(sandbox, name, timeoutMs = 5000) {
  return eventually(async () => {
    const [copy] = (await readdir(sandbox.spaces)).filter((file) =>
      file.startsWith(`${name} (changed elsewhere `),
    );
    assert.match(
      copy ?? "",
      / \(changed elsewhere \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\)\.json$/,
    );
    return copy.slice(0, -".json".length);
  }, timeoutMs);
}

/**
 * Writes `text` over a space's file at the moment its next save has put the
 * temporary file beside it, so the change lands while the save is under
 * way. Resolves whether it did land then: whether the temporary file was
 * still there once the change was written.
 */
function changeDuringNextSave(sandbox, name, text) {
  return new Promise((resolve) => {
    const watcher = watch(sandbox.spaces, (_, file) => {
      const temporary = path.join(sandbox.spaces, String(file));
      if (!/^\.vellumar-[0-9a-f]{16}\.tmp$/.test(String(file))) return;
      if (!existsSync(temporary)) return;
      watcher.close();
      writeFile(path.join(sandbox.spaces, `${name}.json`), text).then(() =>
        resolve(existsSync(temporary)),
      );
    });
  });
}

describe("a save that would replace what the program cannot have seen", () => {
  let sandbox;
  let app;
  // Whole seconds, so that putting the time back puts it back exactly.
  const opened = new Date("2026-12-01T10:00:00Z");
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaceFiles(sandbox, [
      { file: "Hidden.json", contents: documentOf("ours"), modified: opened },
      { file: "Locked.json", contents: documentOf("locked") },
    ]);
    app = await launch(sandbox);
    await app.driver
      .manage()
      .setTimeouts({ script: 60000, pageLoad: LARGE_SPACE_OPEN_MS });
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("keeps a change whose size and modification time were put back as a space beside it", async () => {
    await openSpace(app.driver, "Hidden");
    const file = path.join(sandbox.spaces, "Hidden.json");
    const theirs = documentOf("OURS");
    await writeFile(file, theirs);
    await utimes(file, opened, opened);
    await type(app.driver, " and mine");

    const copyName = await keptCopyOf(sandbox, "Hidden");
    assert.equal(await readSpace(sandbox, copyName), theirs);
    await eventually(async () =>
      assert.deepEqual(blockTexts(await readSpace(sandbox, "Hidden")), [
        "ours and mine",
      ]),
    );
    assert.deepEqual(await saveStatusLines(app.driver), [
      `"Hidden" was changed by another program; that version is kept as the space "${copyName}".`,
    ]);
  });

  test("keeps a change written while a large save is under way as a space beside it", async () => {
    const name = await openLargeSpace(sandbox, app.driver);
    const theirs = documentOf("theirs, written during the save");
    let landed = false;
    for (let attempt = 0; attempt < 5 && !landed; attempt += 1) {
      const change = changeDuringNextSave(sandbox, name, theirs);
      await type(app.driver, "!");
      landed = await change;
    }
    assert.ok(landed, "no change landed while a save was under way");

    const copyName = await keptCopyOf(sandbox, name, 30000);
    assert.equal(await readSpace(sandbox, copyName), theirs);
    await eventually(async () => {
      const saved = JSON.parse(await readSpace(sandbox, name));
      assert.equal(saved.content.length, LARGE_DOCUMENT.content.length);
    }, 30000);
  });

  test("leaves a read-only space as it is and says so, with the text kept in the window", async () => {
    await openSpace(app.driver, "Locked");
    const file = path.join(sandbox.spaces, "Locked.json");
    await chmod(file, 0o444);
    await type(app.driver, " and more");

    await eventually(async () =>
      assert.deepEqual(await saveStatusLines(app.driver), [
        "Not saved: Locked is read-only. Your text is still here.",
      ]),
    );
    assert.deepEqual(await shownBlocks(app.driver), ["locked and more"]);
    assert.equal(await readSpace(sandbox, "Locked"), documentOf("locked"));
  });
});

describe("a space nested too deeply to be read as a document", () => {
  const depth = 100000;
  const deep =
    '{"type":"doc","content":[' +
    '{"type":"paragraph","content":['.repeat(depth) +
    "]}".repeat(depth) +
    "]}";
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, { Deep: deep });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("says why it is shown empty, and keeps its text as a backup before the first save", async () => {
    await openSpace(app.driver, "Deep", 30000);
    assert.deepEqual(await shownBlocks(app.driver), [""]);
    assert.deepEqual(await saveStatusLines(app.driver), [
      '"Deep" could not be read as a document, so it is shown empty; its text is kept as a .bak file beside it before anything is saved.',
    ]);

    await type(app.driver, "new text");
    await eventually(async () =>
      assert.deepEqual(blockTexts(await readSpace(sandbox, "Deep")), [
        "new text",
      ]),
    );
    assert.equal(
      await readFile(path.join(sandbox.spaces, "Deep.json.bak"), "utf8"),
      deep,
    );
  });
});
