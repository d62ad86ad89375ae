import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdir, readFile, stat, symlink, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import {
  createSandbox,
  installFakeBrowser,
  invokeHost,
  launch,
  placeSpaces,
  runningPrograms,
  waitForPath,
} from "./support/app.js";
import { documentOf, openSpace } from "./support/space-page.js";

// A drawing setting of the user's, which the host changes for itself while it starts.
const userEglVendors = "/usr/share/glvnd/egl_vendor.d/50_mesa.json";

describe("host services seen from the page", () => {
  let sandbox;
  let app;
  let browser;
  before(async () => {
    sandbox = await createSandbox();
    sandbox.env.__EGL_VENDOR_LIBRARY_FILENAMES = userEglVendors;
    await mkdir(sandbox.spaces, { recursive: true });
    browser = await installFakeBrowser(sandbox);
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("files under the documents folder can be written and read back", async () => {
    const file = "Vellumar/Spaces/Grüße 🎉.json";
    const written = await invokeHost(app.driver, "write_text_file", {
      path: file,
      contents: '{"a":1}',
    });
    assert.equal(written.value.size, 7);
    assert.deepEqual(
      await invokeHost(app.driver, "stat", { path: file }),
      written,
      "a write answers with what a look at the file gives",
    );
    assert.equal(
      await readFile(path.join(sandbox.documents, file), "utf8"),
      '{"a":1}',
    );
    assert.deepEqual(
      await invokeHost(app.driver, "read_text_file", { path: file }),
      {
        value: '{"a":1}',
      },
    );
  });

  test("long texts are written and read back unchanged, and a broken one is refused", async () => {
    // Each text is built in the page from its UTF-16 code units, repeated.
    const WRITE_AND_READ = `
      const [file, units, times, done] = arguments;
      const contents = String.fromCharCode(...units).repeat(times);
      const host = window.vellumarHost;
      host.invoke("write_text_file", { path: file, baseDir: "Document", contents }).then(
        () => host.invoke("read_text_file", { path: file, baseDir: "Document" })
          .then((text) => done({ same: text === contents, length: text.length })),
        (error) => done({ error: error.message }));`;
    const units = (text) =>
      Array.from({ length: text.length }, (_, index) => text.charCodeAt(index));
    const cases = [
      { description: "short", text: "short", times: 1 },
      { description: "long", text: "plain words ", times: 200 },
      {
        description: "quotes, backslashes, NUL and line breaks",
        text: '"q" \\ \0 \n\r\t',
        times: 300,
      },
      { description: "astral characters", text: "Grüße 🎉 — ", times: 300 },
    ];
    for (const [index, { description, text, times }] of cases.entries()) {
      const file = `Vellumar/text-${index}.txt`;
      const answer = await app.driver.executeAsyncScript(
        WRITE_AND_READ,
        file,
        units(text),
        times,
      );
      assert.deepEqual(
        answer,
        { same: true, length: text.length * times },
        description,
      );
      assert.equal(
        await readFile(path.join(sandbox.documents, file), "utf8"),
        text.repeat(times),
        description,
      );
    }

    const unpaired = await app.driver.executeAsyncScript(
      WRITE_AND_READ,
      "Vellumar/unpaired.txt",
      [...units("cut "), 0xd800, ...units(" here ")],
      200,
    );
    assert.match(
      unpaired.error,
      /^invalid message: the text at position 1 is \d+ UTF-16 code units long, not 2200$/,
    );
    await assert.rejects(
      readFile(path.join(sandbox.documents, "Vellumar/unpaired.txt")),
    );
  });

  test("paths outside the allowed folders are refused and nothing is written", async () => {
    const outside = path.join(sandbox.root, "outside.txt");
    await writeFile(outside, "kept");
    for (const args of [
      { path: "../outside.txt", contents: "x" },
      { path: "Vellumar/../../../outside.txt", contents: "x" },
      { path: outside, contents: "x" },
    ]) {
      const answer = await invokeHost(app.driver, "write_text_file", args);
      assert.ok(answer.error, `expected a refusal for ${args.path}`);
    }
    assert.equal(await readFile(outside, "utf8"), "kept");
  });

  test("a missing file and an unknown operation fail with a message", async () => {
    const missing = await invokeHost(app.driver, "read_text_file", {
      path: "Vellumar/none.json",
    });
    assert.match(missing.error, /none\.json/);
    const unknown = await invokeHost(app.driver, "format_disk", {});
    assert.match(unknown.error, /format_disk/);
  });

  test("a space's saves are kept in its history, and a removed space comes back from it", async () => {
    const file = "Vellumar/Spaces/Kept.json";
    const first =
      '{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"one two"}]}]}';
    const second = first.replace("one two", "one two three");
    for (const contents of [first, second]) {
      await invokeHost(app.driver, "write_text_file", { path: file, contents });
    }
    const versions = await invokeHost(app.driver, "history_versions", {
      path: file,
    });
    assert.equal(versions.value.length, 2, "a list asked after a save has it");
    assert.equal(versions.value[0].wordsAdded, 1);
    assert.deepEqual(
      await invokeHost(app.driver, "history_version_text", {
        id: versions.value[1].id,
      }),
      { value: first },
    );

    await invokeHost(app.driver, "remove", { path: file });
    const deleted = await invokeHost(app.driver, "deleted_spaces", {});
    const kept = deleted.value.find((space) => space.name === "Kept");
    assert.ok(kept, "the removed space is among the deleted ones");
    const restored = await invokeHost(app.driver, "restore_deleted_space", {
      id: kept.id,
      path: file,
    });
    assert.equal(restored.value.size, second.length);
    assert.equal(
      await readFile(path.join(sandbox.spaces, "Kept.json"), "utf8"),
      second,
    );
    const store = path.join(
      sandbox.data,
      "org.vellumar.Vellumar",
      "history.sqlite",
    );
    assert.ok((await stat(store)).isFile());
  });

  test("only web and mail addresses are opened", async () => {
    const refused = await invokeHost(app.driver, "open_url", {
      url: "file:///etc/passwd",
    });
    assert.ok(refused.error);
  });

  test("a click on a link with target _blank goes to the system browser", async () => {
    const { defaultPrevented, href } = await clickInjectedLink(app.driver, {
      href: "https://example.org/page",
      target: "_blank",
    });
    assert.equal(defaultPrevented, true);
    await app.driver.wait(
      async () => (await browser.openedUrls()).includes(href),
      5000,
    );
    await waitForPath(app.driver, "/spaces");
  });

  test("the system browser starts with the user's environment, not the host's start-up settings", async () => {
    const { href } = await clickInjectedLink(app.driver, {
      href: "https://example.org/environment",
      target: "_blank",
    });
    await app.driver.wait(
      async () => (await browser.openedUrls()).includes(href),
      5000,
    );
    const environment = await browser.environment();
    assert.equal(environment.get("HOME"), sandbox.home);
    assert.equal(
      environment.get("__EGL_VENDOR_LIBRARY_FILENAMES"),
      userEglVendors,
    );
    assert.equal(environment.has("GDK_GL"), false);
  });

  test("a plain link click is left to the page", async () => {
    const { defaultPrevented } = await clickInjectedLink(app.driver, {
      href: "https://example.org/plain",
    });
    assert.equal(defaultPrevented, false);
  });

  test("a link with another scheme is never handed to the system", async () => {
    const { defaultPrevented } = await clickInjectedLink(app.driver, {
      href: "ftp://example.org/file",
      target: "_blank",
    });
    assert.equal(defaultPrevented, false);
    assert.ok(
      !(await browser.openedUrls()).some((url) => url.startsWith("ftp:")),
    );
  });
});

/**
 * Adds an anchor to the page, clicks it with the mouse and reports whether the host's link rule
 * took the click. The page's own listener keeps the web view where it is either way.
 */
async function clickInjectedLink(driver, { href, target }) {
  await driver.executeScript(
    `const [href, target] = arguments;
     document.getElementById("test-link")?.remove();
     const link = Object.assign(document.createElement("a"), { id: "test-link", href, textContent: "link" });
     if (target) link.target = target;
     link.style.cssText = "position:fixed;top:10px;left:10px;z-index:9999;font-size:30px";
     document.body.append(link);
     window.__linkClick = null;
     window.addEventListener("click", (event) => {
       window.__linkClick = { defaultPrevented: event.defaultPrevented };
       event.preventDefault();
     }, { once: true });`,
    href,
    target ?? null,
  );
  await driver.findElement(By.id("test-link")).click();
  await driver.wait(
    async () =>
      (await driver.executeScript("return window.__linkClick")) !== null,
  );
  const { defaultPrevented } = await driver.executeScript(
    "return window.__linkClick",
  );
  return { defaultPrevented, href };
}

describe("a settings file that is not a file to read", () => {
  const settingsKinds = [
    ["a FIFO", (file) => execFileSync("mkfifo", [file])],
    ["a link to /dev/zero", (file) => symlink("/dev/zero", file)],
  ];
  for (const [kind, make] of settingsKinds) {
    test(`leaves the spaces usable when it is ${kind}, in this start and the next`, async () => {
      const sandbox = await createSandbox();
      const folder = path.join(sandbox.data, "org.vellumar.Vellumar");
      await mkdir(folder, { recursive: true });
      await make(path.join(folder, "settings.json"));
      await placeSpaces(sandbox, { Notes: documentOf("notes") });
      try {
        for (const start of ["first", "next"]) {
          const app = await launch(sandbox);
          try {
            await waitForPath(app.driver, "/spaces", 10000);
            await openSpace(app.driver, "Notes", 10000);
          } finally {
            await app.quit();
          }
          assert.deepEqual(
            await runningPrograms(sandbox),
            [],
            `${start} start`,
          );
        }
      } finally {
        await sandbox.remove();
      }
    });
  }
});
