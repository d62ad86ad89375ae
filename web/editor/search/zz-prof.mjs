import { EditorState } from "@tiptap/pm/state";
import { getSchema } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import { readSearch, inSpaceSearchKey, InSpaceSearch } from "./zz-iss-nocss.mjs";
import { findMatches } from "./match-finder.js";
const schema = getSchema([StarterKit]);
const words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore magna aliqua".split(" ");
const texts = [];
let size = 0, i = 0;
while (size < 1_000_000) { let t = ""; for (let w = 0; w < 16; w++) t += words[(i++ * 7) % words.length] + " "; texts.push(t); size += t.length; }
const big = schema.node("doc", null, texts.map((t) => schema.node("paragraph", null, [schema.text(t)])));
const plugin = InSpaceSearch.config.addProseMirrorPlugins.call({})[0];
const query = process.argv[2] || "e";
let state = EditorState.create({ doc: big, plugins: [plugin] });
state = state.apply(state.tr.setMeta(inSpaceSearchKey, { query, index: 0, matches: findMatches(state.doc, query) }));
const times = [];
for (let k = 0; k < 600; k++) {
  const pos = 1 + ((k * 104729) % (state.doc.content.size - 2));
  if (!state.doc.resolve(pos).parent.isTextblock) continue;
  const tr = state.tr.insertText(k % 2 ? "o" : "r", pos);
  const t0 = performance.now();
  state = state.apply(tr);
  times.push(performance.now() - t0);
}
times.sort((a, b) => a - b);
console.log(readSearch(state).matches.length, times[times.length >> 1].toFixed(2), times[Math.floor(times.length * 0.9)].toFixed(2));
