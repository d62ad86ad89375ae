import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import path from "node:path";
import { promisify } from "node:util";
import { test } from "node:test";
import {
  createSandbox,
  eventually,
  launch,
  waitForPath,
} from "./support/app.js";

const run = promisify(execFile);
const appId = "org.vellumar.Vellumar";
const repoRoot = path.resolve(import.meta.dirname, "../..");

/** One X property of the window titled "Vellumar", as xprop prints it in `format`. */
async function windowProperty(name, format) {
  const { stdout } = await run(
    "xprop",
    ["-name", "Vellumar", "-notype", "-f", name, ...format, name],
    { maxBuffer: 64 * 1024 * 1024 },
  );
  const at = stdout.indexOf("=");
  if (at < 0) throw new Error(`the window has no ${name}: ${stdout}`);
  return stdout.slice(at + 1).trim();
}

/** The images of _NET_WM_ICON by size ("48x48"), each as ARGB numbers. */
function iconImages(values) {
  const images = new Map();
  for (let at = 0; at < values.length;) {
    const [width, height] = values.slice(at, at + 2);
    images.set(
      `${width}x${height}`,
      values.slice(at + 2, at + 2 + width * height),
    );
    at += 2 + width * height;
  }
  return images;
}

/** A PNG icon's pixels as ARGB numbers, the form _NET_WM_ICON holds. */
async function pngPixels(file) {
  const { stdout } = await run("convert", [file, "-depth", "8", "rgba:-"], {
    encoding: "buffer",
  });
  const pixels = [];
  for (let at = 0; at < stdout.length; at += 4) {
    const [r, g, b, a] = stdout.subarray(at, at + 4);
    pixels.push(((a << 24) | (r << 16) | (g << 8) | b) >>> 0);
  }
  return pixels;
}

test("the window carries the application id as its class and shows the application's icon", async () => {
  const sandbox = await createSandbox();
  const app = await launch(sandbox);
  try {
    await waitForPath(app.driver, "/welcome");
    const windowClass = await eventually(() =>
      windowProperty("WM_CLASS", ["8s"]),
    );
    assert.equal(windowClass, `"${appId}", "${appId}"`);

    // GTK puts some of the theme's sizes into the window's icon: each must be the shipped PNG.
    const icon = iconImages(
      (await windowProperty("_NET_WM_ICON", ["32c", "=$0+"]))
        .split(",")
        .map(Number),
    );
    assert.ok(icon.size > 0, "the window has no icon");
    for (const [size, pixels] of icon) {
      const png = path.join(
        repoRoot,
        `data/icons/hicolor/${size}/apps/${appId}.png`,
      );
      assert.deepEqual(pixels, await pngPixels(png), `the ${size} icon`);
    }
  } finally {
    await app.quit();
    await sandbox.remove();
  }
});

test("the window has no minimum size: it tells the window manager none and shrinks to 320 by 240", async () => {
  const sandbox = await createSandbox();
  const app = await launch(sandbox);
  try {
    const { driver } = app;
    await waitForPath(driver, "/welcome");
    const hints = await eventually(async () => {
      const { stdout } = await run("xprop", [
        "-name",
        "Vellumar",
        "WM_NORMAL_HINTS",
      ]);
      return stdout;
    });
    assert.doesNotMatch(hints, /minimum size: (?!0 by 0\n)/);

    await driver.manage().window().setRect({ width: 320, height: 240 });
    const { width, height } = await driver.manage().window().getRect();
    assert.deepEqual({ width, height }, { width: 320, height: 240 });
    assert.deepEqual(
      await driver.executeScript("return [innerWidth, innerHeight]"),
      [320, 240],
    );
  } finally {
    await app.quit();
    await sandbox.remove();
  }
});
