import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, test } from "node:test";
import {
  createSandbox,
  launch,
  origin,
  placeSpaces,
  waitForPath,
} from "./support/app.js";
import { openSpace } from "./support/space-page.js";

/** A local web server that counts the requests it gets. */
async function startCountingServer() {
  let requests = 0;
  const server = http.createServer((request, response) => {
    requests += 1;
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.end("reached");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}`,
    requests: () => requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Each attempt settles with what the page saw: "reached" or "refused".
const REACHING_OUT = {
  fetch: `fetch(address).then(() => "reached", () => "refused")`,
  image: `new Promise((settle) => {
    const image = new Image();
    image.onload = () => settle("reached");
    image.onerror = () => settle("refused");
    image.src = address + "/image.png";
  })`,
  script: `new Promise((settle) => {
    const script = document.createElement("script");
    script.onload = () => settle("reached");
    script.onerror = () => settle("refused");
    script.src = address + "/script.js";
    document.head.append(script);
  })`,
  "style sheet": `new Promise((settle) => {
    const link = document.createElement("link");
    link.rel = "stylesheet";
    link.onload = () => settle("reached");
    link.onerror = () => settle("refused");
    link.href = address + "/style.css";
    document.head.append(link);
  })`,
};

describe("the pages' content security policy", () => {
  let sandbox;
  let app;
  let server;
  before(async () => {
    server = await startCountingServer();
    sandbox = await createSandbox();
    await placeSpaces(sandbox, {
      Aligned: JSON.stringify({
        type: "doc",
        content: [
          {
            type: "paragraph",
            attrs: { textAlign: "right" },
            content: [{ type: "text", text: "right" }],
          },
        ],
      }),
    });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
    await server.close();
  });

  for (const [name, attempt] of Object.entries(REACHING_OUT)) {
    test(`a ${name} from a local web server is refused`, async () => {
      const outcome = await app.driver.executeAsyncScript(
        `const [address, done] = arguments; (${attempt}).then(done);`,
        server.address,
      );
      assert.equal(outcome, "refused");
      assert.equal(server.requests(), 0);
    });
  }

  test("every page shell carries the policy", async () => {
    for (const address of [
      "/spaces",
      "/welcome",
      "/spaces/open?path=Aligned",
    ]) {
      await app.driver.get(`${origin}${address}`);
      const policy = await app.driver.executeScript(
        `return document.querySelector('meta[http-equiv="content-security-policy"]')?.content`,
      );
      assert.match(policy ?? "", /default-src 'none'/, address);
    }
  });

  test("the editor's own style sheet and its alignment attributes still apply", async () => {
    await openSpace(app.driver, "Aligned");
    const looks = await app.driver.executeScript(`
      const editor = document.querySelector(".ProseMirror");
      return {
        ligatures: getComputedStyle(editor).fontVariantLigatures,
        alignment: getComputedStyle(editor.querySelector("p")).textAlign,
      };`);
    assert.deepEqual(looks, { ligatures: "none", alignment: "right" });
  });
});
