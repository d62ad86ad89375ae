import { sveltekit } from "@sveltejs/kit/vite";
import { configDefaults, defineConfig } from "vitest/config";
import { shouldShowConsoleOutput } from "./testing/console-noise.js";

export default defineConfig({
  plugins: [sveltekit()],
  test: {
    include: ["**/*.test.js"],
    exclude: [...configDefaults.exclude, "build/**", ".svelte-kit/**"],
    onConsoleLog: shouldShowConsoleOutput,
  },
});
