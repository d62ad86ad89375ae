import adapter from "@sveltejs/adapter-static";
import { contentSecurityPolicy } from "./content-security-policy.js";

/** @type {import('@sveltejs/kit').Config} */
const config = {
  kit: {
    adapter: adapter({
      pages: "build",
      assets: "build",
      strict: true,
    }),
    paths: {
      relative: true,
    },
    csp: contentSecurityPolicy,
    // The pages ship inside the executable and never look for a newer deployment. A fixed name
    // (instead of the build's time) keeps the bundle byte for byte the same when its sources are.
    version: {
      name: "embedded",
    },
    files: {
      src: ".",
      routes: "routes",
      appTemplate: "app.html",
      hooks: {
        client: "hooks.client",
      },
      assets: "static",
    },
    alias: {
      $host: "host",
      $storage: "storage",
      $editor: "editor",
      "$overlay-count": "overlay-count",
      $styles: "styles",
    },
    // The tests' own alias lives in the test runner's configuration only, so that the bundle
    // cannot resolve it; the type check still has to.
    typescript: {
      config(tsconfig) {
        tsconfig.compilerOptions.paths.$testing = ["../testing"];
        tsconfig.compilerOptions.paths["$testing/*"] = ["../testing/*"];
      },
    },
  },
};

export default config;
