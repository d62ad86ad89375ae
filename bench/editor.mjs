// Editor benchmark in the real program: for generated spaces of 256 KB, 1 MB and 2 MB of mixed
// content, the time from opening the space until its editor is editable, the conversions
// (Markdown, HTML, JSON, Markdown input of the exported text) and one typed character, each
// beside a bare ProseMirror view over the same schema and document in the same run.
//
//   node bench/editor.mjs --out bench/results/editor.json [--runs 5]
import { parseArgs } from "node:util";
import {
  leaveBenchSpace,
  openBenchSpace,
  withGeneratedSpace,
} from "./support/bench-space.mjs";
import { mediansOf, writeResults } from "./support/results.mjs";

const SIZES = [
  { label: "256 KB", bytes: 256 * 1024 },
  { label: "1 MB", bytes: 1024 * 1024 },
  { label: "2 MB", bytes: 2 * 1024 * 1024 },
];
const TARGETS = {
  open1MB: 1000,
  markdown1MB: 500,
  growth: 2.2,
  typedCharacter2MB: 16,
  overhead: 1.3,
};

const { values } = parseArgs({
  options: { out: { type: "string" }, runs: { type: "string", default: "5" } },
});
const runs = Number(values.runs);

// Everything else runs inside the page on the open editor and on a bare ProseMirror view built
// from the same classes and schema; each figure is one timed call.
const MEASURE_STEPS = `
  const done = arguments[arguments.length - 1];
  const editor = document.querySelector(".tiptap").editor;
  const EditorClass = editor.constructor;
  const EditorView = editor.view.constructor;
  const EditorState = editor.state.constructor;
  const json = editor.getJSON();
  const time = (action) => {
    const start = performance.now();
    const result = action();
    return [performance.now() - start, result];
  };
  // Both offscreen views sit in a container styled like the page's editor, so that the
  // comparison measures the editor's own work and not the style sheet's.
  const host = () => {
    const element = document.createElement("div");
    element.className = document.querySelector(".editor-content").className;
    element.style.cssText = "position:absolute;left:-10000px;top:0;width:800px";
    document.body.append(element);
    return element;
  };
  // Each view gets the focus first, so both put the selection back into the page after the
  // edit, as typing does.
  const typeOne = (view) => {
    view.focus();
    const position = Math.floor(view.state.doc.content.size / 2);
    const selection = view.state.selection.constructor.near(view.state.doc.resolve(position));
    view.dispatch(view.state.tr.setSelection(selection));
    const [elapsed] = time(() => {
      view.dispatch(view.state.tr.insertText("a"));
      return view.dom.getBoundingClientRect();
    });
    return elapsed;
  };

  const [create, created] = time(() => new EditorClass({ element: host(), extensions: editor.options.extensions, content: json }));
  const [createBare, bare] = time(() => new EditorView(host(), {
    state: EditorState.create({ schema: editor.schema, doc: editor.schema.nodeFromJSON(json) }),
    attributes: { class: "tiptap" },
  }));
  const [markdown, text] = time(() => editor.storage.markdown.getMarkdown());
  const [html] = time(() => editor.getHTML());
  const [serialise] = time(() => JSON.stringify(editor.getJSON()));
  const [serialiseBare] = time(() => JSON.stringify(bare.state.doc.toJSON()));
  const [markdownInput, fromMarkdown] = time(() => new EditorClass({ element: host(), extensions: editor.options.extensions, content: text }));
  const typed = [];
  const typedOffscreen = [];
  const typedBare = [];
  let round = 0;
  const next = () => {
    if (round++ === 15) {
      for (const made of [created, fromMarkdown, bare]) {
        made.destroy();
      }
      document.querySelectorAll("body > div[style*='-10000px']").forEach((element) => element.remove());
      const middle = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
      return done({ create, createBare, markdown, html, serialise, serialiseBare, markdownInput,
        typed: middle(typed), typedOffscreen: middle(typedOffscreen), typedBare: middle(typedBare) });
    }
    typed.push(typeOne(editor.view));
    typedOffscreen.push(typeOne(created.view));
    typedBare.push(typeOne(bare));
    requestAnimationFrame(() => setTimeout(next, 20));
  };
  requestAnimationFrame(next);`;

async function measure(size) {
  const samples = await withGeneratedSpace(size.bytes, async (driver) => {
    const taken = [];
    for (let run = 0; run < runs; run++) {
      const open = await openBenchSpace(driver);
      const steps = await driver.executeAsyncScript(MEASURE_STEPS);
      taken.push({ open, ...steps });
      await leaveBenchSpace(driver);
    }
    return taken;
  });
  return {
    size: size.label,
    bytes: size.bytes,
    medians: mediansOf(samples),
    samples,
  };
}

const results = [];
for (const size of SIZES) {
  const result = await measure(size);
  results.push(result);
  const line = Object.entries(result.medians)
    .map(([key, value]) => `${key} ${value.toFixed(1)}`)
    .join(", ");
  console.log(`${size.label} (ms, medians of ${runs}): ${line}`);
}
if (values.out) {
  await writeResults(values.out, results);
}

const [, oneMB, twoMB] = results.map((result) => result.medians);
const growth = (key) => twoMB[key] / oneMB[key];
const steps = [
  "open",
  "create",
  "markdown",
  "html",
  "serialise",
  "markdownInput",
];
console.log(
  `editor at 1 MB: opens in ${oneMB.open.toFixed(0)} ms (target < ${TARGETS.open1MB}), ` +
    `getMarkdown ${oneMB.markdown.toFixed(0)} ms (target < ${TARGETS.markdown1MB}); ` +
    `growth to 2 MB: ${steps.map((key) => `${key} ${growth(key).toFixed(2)}`).join(", ")} ` +
    `(target <= ${TARGETS.growth}); typed character at 2 MB ${twoMB.typed.toFixed(1)} ms ` +
    `(target < ${TARGETS.typedCharacter2MB}); over bare ProseMirror at 2 MB: creation ` +
    `${(twoMB.create / twoMB.createBare).toFixed(2)}, typed character ` +
    `${(twoMB.typedOffscreen / twoMB.typedBare).toFixed(2)} (target <= ${TARGETS.overhead}; ` +
    `both offscreen in the editor's container)`,
);
