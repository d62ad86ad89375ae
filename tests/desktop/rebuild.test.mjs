import assert from "node:assert/strict";
import { readFile, stat, utimes } from "node:fs/promises";
import path from "node:path";
import { before, describe, test } from "node:test";
import { repoRoot, runOk } from "./support.mjs";

const program = path.join(repoRoot, "build/vellumar");
const bundleSource = path.join(repoRoot, "build/generated/bundle_data.cpp");
const make = () => runOk("make", ["--no-print-directory"]);
const modified = async (file) => (await stat(file)).mtimeMs;

describe("make on a built tree", () => {
  before(make);

  test("with nothing changed builds nothing", async () => {
    const programTime = await modified(program);
    const output = await make();
    assert.doesNotMatch(output, /npm run build|Embedding|Linking/);
    assert.equal(await modified(program), programTime);
  });

  test("after a page source changed builds the pages again, and an unchanged bundle is not linked again", async () => {
    const programTime = await modified(program);
    const sourceTime = await modified(bundleSource);
    const source = await readFile(bundleSource);
    const now = new Date();
    await utimes(path.join(repoRoot, "web/app.html"), now, now);

    const output = await make();
    assert.match(output, /npm run build/);
    assert.match(output, /Embedding the page bundle/);
    assert.doesNotMatch(output, /Linking/);
    assert.deepEqual(await readFile(bundleSource), source);
    assert.equal(await modified(bundleSource), sourceTime);
    assert.equal(await modified(program), programTime);
  });
});
