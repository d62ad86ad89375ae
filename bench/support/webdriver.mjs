// The WebDriver client the end-to-end suite installs, for the benchmarks beside it.
import { createRequire } from "node:module";

const require = createRequire(
  new URL("../../tests/e2e/package.json", import.meta.url),
);
export const { By, Key } = require("selenium-webdriver");
