import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const WEB_DIR = fileURLToPath(new URL("..", import.meta.url));
const PRODUCT_DIRS = ["editor", "host", "overlay-count", "routes", "storage"];
const IMPORT = /(?:\bfrom\s*|\bimport\s*\(?\s*)["']([^"']+)["']/g;

/** The product's page modules: everything under the product folders but tests. */
function productModules() {
  return PRODUCT_DIRS.flatMap((dir) =>
    /** @type {string[]} */ (
      readdirSync(path.join(WEB_DIR, dir), { recursive: true })
    )
      .filter((file) => /\.(js|svelte)$/.test(file))
      .filter((file) => !file.endsWith(".test.js"))
      .map((file) => path.join(dir, file)),
  );
}

/** Whether `specifier`, imported by `file`, names test support. */
function isTestSupport(file, specifier) {
  if (specifier === "vitest" || specifier.startsWith("vitest/")) {
    return true;
  }
  if (specifier === "$testing" || specifier.startsWith("$testing/")) {
    return true;
  }
  if (!specifier.startsWith(".")) {
    return false;
  }
  const target = path.resolve(WEB_DIR, path.dirname(file), specifier);
  return target.startsWith(path.join(WEB_DIR, "testing") + path.sep);
}

describe("the product's modules", () => {
  it("are found", () => {
    expect(productModules()).toContain(path.join("editor", "Editor.svelte"));
  });

  it("import no test support and not the test runner", () => {
    const offending = productModules().flatMap((file) =>
      [...readFileSync(path.join(WEB_DIR, file), "utf8").matchAll(IMPORT)]
        .map((match) => match[1])
        .filter((specifier) => isTestSupport(file, specifier))
        .map((specifier) => `${file}: ${specifier}`),
    );
    expect(offending).toEqual([]);
  });
});
