import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdir } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import {
  createSandbox,
  launch,
  origin,
  programPath,
  waitForPath,
  waitForText,
  placeSpaces,
} from "./support/app.js";

describe("starting the program", () => {
  test("a first start without a spaces folder goes to the welcome page", async () => {
    const sandbox = await createSandbox();
    const app = await launch(sandbox);
    try {
      await waitForPath(app.driver, "/welcome");
      assert.equal(await app.driver.getTitle(), "");
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });

  test("a start with a spaces folder goes to the spaces list", async () => {
    const sandbox = await createSandbox();
    await mkdir(sandbox.spaces, { recursive: true });
    const app = await launch(sandbox);
    try {
      await waitForPath(app.driver, "/spaces");
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });
});

describe("pages and shells", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, { x: "", "a+b%c": "", "1+2": "" });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("loading the space page's address directly opens that space page", async () => {
    for (const [query, name] of [
      ["x", "x"],
      ["a%2Bb%25c", "a+b%c"],
      ["1+2", "1+2"],
    ]) {
      await app.driver.get(`${origin}/spaces/open?path=${query}`);
      await waitForText(app.driver, ".space-name", name);
      const url = new URL(await app.driver.getCurrentUrl());
      assert.equal(url.pathname, "/spaces/open");
    }
  });

  test("the root shell shows the start-up text before it redirects", async () => {
    const markup = await app.driver.executeAsyncScript(
      `const done = arguments[0];
       fetch("/").then((response) => response.text()).then(done, (e) => done(String(e)));`,
    );
    assert.match(markup, /<h1[^>]*>Vellumar<\/h1>/);
    assert.match(markup, /Initializing \.\.\./);
  });

  test("an unknown path shows the error page", async () => {
    await app.driver.get(`${origin}/no-such-page`);
    await waitForText(app.driver, "h1", "404");
    await waitForText(app.driver, "p", "Not Found");
  });

  test("a path with a trailing slash serves the same page", async () => {
    await app.driver.get(`${origin}/welcome/`);
    await app.driver.wait(
      async () => (await app.driver.findElements(By.css("h1"))).length > 0,
    );
    const url = new URL(await app.driver.getCurrentUrl());
    assert.equal(url.pathname.replace(/\/$/, ""), "/welcome");
  });
});

describe("the program's contract with its surroundings", () => {
  test("without a display it ends with status 101 and says why", async () => {
    const sandbox = await createSandbox();
    try {
      const env = { ...process.env, ...sandbox.env };
      delete env.DISPLAY;
      delete env.WAYLAND_DISPLAY;
      const program = spawn(programPath, [], {
        env,
        stdio: ["ignore", "ignore", "pipe"],
      });
      let errorOutput = "";
      program.stderr.on("data", (chunk) => (errorOutput += chunk));
      const status = await new Promise((resolve) =>
        program.once("exit", resolve),
      );
      assert.equal(status, 101);
      assert.match(errorOutput, /error while running application: .+/);
    } finally {
      await sandbox.remove();
    }
  });

  for (const value of [null, "0", "yes"]) {
    test(`automation is refused when VELLUMAR_AUTOMATION is ${value ?? "unset"}`, async () => {
      const sandbox = await createSandbox();
      try {
        await assert.rejects(launch(sandbox, { automation: value }));
      } finally {
        await sandbox.remove();
      }
    });
  }
});

describe("a single instance", () => {
  test("a second start ends at once with status 0 and leaves the first window as it was", async () => {
    const sandbox = await createSandbox();
    await mkdir(sandbox.spaces, { recursive: true });
    const app = await launch(sandbox);
    try {
      await waitForPath(app.driver, "/spaces");
      const handlesBefore = await app.driver.getAllWindowHandles();
      const second = spawn(programPath, ["--some", "argument"], {
        env: { ...process.env, ...sandbox.env },
        stdio: "ignore",
      });
      const status = await new Promise((resolve) =>
        second.once("exit", resolve),
      );
      assert.equal(status, 0);
      assert.deepEqual(await app.driver.getAllWindowHandles(), handlesBefore);
      await waitForPath(app.driver, "/spaces");
    } finally {
      await app.quit();
      await sandbox.remove();
    }
  });
});

describe("web view data", () => {
  test("local storage survives a restart", async () => {
    const sandbox = await createSandbox();
    try {
      let app = await launch(sandbox);
      await app.driver.executeScript(`localStorage.setItem("kept", "yes")`);
      await app.quit();
      app = await launch(sandbox);
      try {
        assert.equal(
          await app.driver.executeScript(`return localStorage.getItem("kept")`),
          "yes",
        );
      } finally {
        await app.quit();
      }
    } finally {
      await sandbox.remove();
    }
  });
});
