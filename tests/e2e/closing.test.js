import assert from "node:assert/strict";
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import {
  createSandbox,
  eventually,
  launch,
  waitForPath,
} from "./support/app.js";

test("closing the window lets the page finish its work first", async () => {
  const sandbox = await createSandbox();
  await mkdir(sandbox.spaces, { recursive: true });
  const app = await launch(sandbox);
  try {
    await waitForPath(app.driver, "/spaces");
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
  } finally {
    await app.quit();
    await sandbox.remove();
  }
});
