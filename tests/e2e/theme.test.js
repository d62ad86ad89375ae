import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import {
  createSandbox,
  eventually,
  launch,
  placeSpaces,
  saveScreenshot,
  waitForPath,
} from "./support/app.js";

const screenshotFolder = path.resolve(
  import.meta.dirname,
  "../../build/screenshots",
);

describe("the look", () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await createSandbox();
    await placeSpaces(sandbox, {
      Groceries: "{}",
      "Travel plans": "{}",
      "Reading list": "{}",
    });
    app = await launch(sandbox);
    await waitForPath(app.driver, "/spaces");
    await app.driver.wait(
      async () => (await app.driver.findElements(By.css(".name"))).length === 3,
      5000,
    );
  });
  after(async () => {
    await app.quit();
    await sandbox.remove();
  });

  test("the spaces list is light grey monospaced text on black", async () => {
    const look = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      document.fonts.ready.then(() => {
        const body = getComputedStyle(document.body);
        const card = getComputedStyle(document.querySelector(".spaces-grid button:has(.name)"));
        done({
          background: body.backgroundColor,
          color: body.color,
          family: body.fontFamily,
          fontLoaded: document.fonts.check("16px Consolas"),
          faces: [...document.fonts].filter((face) => face.status === "loaded").map((face) => face.family),
          cardBorder: card.borderTopColor + " " + card.borderTopWidth + " " + card.borderTopStyle,
          cardRadius: card.borderTopLeftRadius,
        });
      });`);
    assert.equal(look.background, "rgb(0, 0, 0)");
    assert.equal(look.color, "rgb(161, 161, 161)");
    assert.equal(look.family, "Consolas");
    assert.equal(look.fontLoaded, true);
    assert.deepEqual(look.faces, ["Consolas"]);
    assert.equal(look.cardBorder, "rgba(161, 161, 161, 0.4) 1px solid");
    assert.equal(look.cardRadius, "0px");

    await saveScreenshot(path.join(screenshotFolder, "spaces-list.png"));
  });

  test("the text size follows the window width", async () => {
    for (const [width, fontSize] of [
      [767, "16px"],
      [768, "17px"],
      [1024, "18px"],
    ]) {
      await app.driver.manage().window().setRect({ width, height: 700 });
      await eventually(async () => {
        const seen = await app.driver.executeScript(
          "return [innerWidth, getComputedStyle(document.body).fontSize]",
        );
        assert.deepEqual(seen, [width, fontSize]);
      });
    }
  });

  test("a card inverts its colours while pressed", async () => {
    const card = await app.driver.findElement(
      By.css(".spaces-grid button .name"),
    );
    await app.driver.actions().move({ origin: card }).press().perform();
    try {
      const colours = await app.driver.executeScript(`
        const style = getComputedStyle(document.querySelector(".spaces-grid button:active"));
        return [style.backgroundColor, style.color];`);
      assert.deepEqual(colours, ["rgb(161, 161, 161)", "rgb(0, 0, 0)"]);
    } finally {
      await app.driver.actions().release().perform();
    }
  });
});
