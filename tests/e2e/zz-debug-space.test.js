import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { createSandbox, launch, origin, waitForPath } from "./support/app.js";
const paragraph = (text) => ({ type: "paragraph", attrs: { textAlign: null }, content: [{ type: "text", text }] });
test("debug", async () => {
  const sandbox = await createSandbox();
  await mkdir(sandbox.spaces, { recursive: true });
  await writeFile(path.join(sandbox.spaces, "Long.json"), JSON.stringify({ type: "doc", content: Array.from({ length: 80 }, (_, i) => paragraph(`line ${i + 1}`)) }));
  const app = await launch(sandbox);
  try {
    await waitForPath(app.driver, "/spaces");
    await app.driver.executeScript(`localStorage.setItem("space-state-Long", '{"cursorPos":300,"scrollY":400}')`);
    await app.driver.executeScript(`window.trace=[]; const t0=performance.now(); addEventListener("scroll",()=>trace.push([Math.round(performance.now()-t0), scrollY]));
      const o = window.scrollTo.bind(window); window.scrollTo = (...a) => { trace.push(["scrollTo", Math.round(performance.now()-t0), JSON.stringify(a)]); return o(...a) };
      const b = window.scrollBy.bind(window); window.scrollBy = (...a) => { trace.push(["scrollBy", Math.round(performance.now()-t0), JSON.stringify(a)]); return b(...a) };`);
    await new Promise((r) => setTimeout(r, 500));
    await app.driver.findElement(By.xpath("//p[normalize-space()='Long']")).click();
    await new Promise((r) => setTimeout(r, 2000));
    console.log(JSON.stringify(await app.driver.executeScript("return trace")));
  } finally { await app.quit(); await sandbox.remove(); }
});
