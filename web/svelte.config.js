import adapter from "@sveltejs/adapter-static";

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
      $overlays: "overlays",
      $styles: "styles",
    },
  },
};

export default config;
