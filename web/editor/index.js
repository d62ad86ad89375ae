// What the pages use of the editor: they import it from here and nothing else of this folder.
export { default as Editor } from "./Editor.svelte";
export { default as Toolbar } from "./toolbar/Toolbar.svelte";
export { startAtScrollOffset } from "./caret-scroll.js";
export { documentTextPieces } from "./document-text.js";
export { replaceContent, restoreContent } from "./initial-content.js";
export { steadyScrollOffset } from "./performance/offscreen-blocks.js";
export { isBlankQuery } from "./search/match-finder.js";
