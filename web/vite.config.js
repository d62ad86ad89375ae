import { fileURLToPath } from "node:url";
import { sveltekit } from "@sveltejs/kit/vite";
import { configDefaults, defineConfig } from "vitest/config";
import { keepTestingOut } from "./vite/keep-testing-out.js";
import { shouldShowConsoleOutput } from "./testing/console-noise.js";

const TESTING_DIR = fileURLToPath(new URL("./testing", import.meta.url));

export default defineConfig({
  plugins: [sveltekit(), keepTestingOut(TESTING_DIR)],
  test: {
    include: ["**/*.test.js"],
    exclude: [...configDefaults.exclude, "build/**", ".svelte-kit/**"],
    alias: { $testing: TESTING_DIR },
    onConsoleLog: shouldShowConsoleOutput,
  },
});
