import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

/**
 * The base style sheet the editor puts into the page as a style element,
 * read from the editor package's source.
 */
function editorBaseStyle() {
  const require = createRequire(import.meta.url);
  // The package's entry is dist/index.*, beside its src folder.
  const entry = require.resolve("@tiptap/core");
  const source = readFileSync(
    path.join(path.dirname(entry), "../src/style.ts"),
    "utf8",
  );
  const style = /export const style = `([^`\\$]*)`/.exec(source)?.[1];
  if (style === undefined) {
    throw new Error(
      "The editor's base style sheet was not found in @tiptap/core",
    );
  }
  return style;
}

/**
 * @param {string} text
 * @returns {`sha256-${string}`}
 */
export const sha256Source = (text) =>
  `sha256-${createHash("sha256").update(text).digest("base64")}`;

/**
 * The pages' content security policy: scripts, style sheets, fonts and
 * images only from the program's own origin, plus the start-up script
 * (whose hash the framework adds) and the editor's base style sheet;
 * connections only to that origin (its own files); no frames, plug-ins or
 * forms. Style attributes stay allowed: the
 * editor writes alignment and column widths into them.
 * @type {import("@sveltejs/kit").Config["kit"]["csp"]}
 */
export const contentSecurityPolicy = {
  mode: "hash",
  directives: {
    "default-src": ["none"],
    "script-src": ["self"],
    "style-src-elem": ["self", sha256Source(editorBaseStyle())],
    "style-src-attr": ["unsafe-inline"],
    "font-src": ["self"],
    "img-src": ["self", "data:"],
    "connect-src": ["self"],
    "base-uri": ["none"],
    "form-action": ["none"],
  },
};
