import { sveltekit } from "@sveltejs/kit/vite";
import { configDefaults, defineConfig } from "vitest/config";

export default defineConfig({
  plugins: [sveltekit()],
  test: {
    include: ["**/*.test.js"],
    exclude: [...configDefaults.exclude, "build/**", ".svelte-kit/**"],
  },
});
