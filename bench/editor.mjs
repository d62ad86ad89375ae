// Editor benchmark in the real program, for generated spaces of 64 KB, 1 MB, 2 MB and 5 MB of
// mixed content. First, once per size, webProcessMB: the proportional set size of the web content
// process a second after the space's first opening in the program. Then medians over the runs,
// each run in the same program:
// - open: from a client-side navigation to the space until its editor is editable and focused
//   and two animation frames have passed (its first screen painted); openByCard: the same from
//   a click on the space's card in the list (the click event's time);
// - toEnd: Ctrl+End pressed at the top of the space, from the key's event until the last block
//   is in the page and in view (looked for on every animation frame);
// - the conversions (Markdown, HTML, JSON, Markdown input of the exported text) and the creation
//   of an editor, beside a bare ProseMirror view over the same schema and document, and one
//   typed character in both views offscreen (their overhead); at 5 MB the bare view only.
// Last, once per size, a typed character in the middle and at the end of the document, 50 of
// each: dispatched in the page (transaction and forced layout, and the means of its parts), and
// pressed as a real key through WebDriver, from the keydown event's time until the edit is in the
// page and laid out once the page's own work for the key is done (keyToFrame: until the next
// animation frame; keyToEdit: until the editor has the edit in its state and view);
// and 50 scroll steps of a window height, then 100 of 100 px (a fast turn of a mouse wheel), one
// per animation frame: the main thread's work per frame, from the frame's start until it is free
// again; at 64 KB also over a static copy of the space's text (scrollFloor), the frame's cost in
// this browser with nothing to draw or follow.
//
//   node bench/editor.mjs --out bench/results/editor.json [--runs 5] [--keys 50]
//                         [--sizes 64KB,5MB]   (only these sizes, without the summary)
import { stat } from "node:fs/promises";
import { parseArgs } from "node:util";
import { Key } from "./support/webdriver.mjs";
import { pressChord } from "../tests/e2e/support/app.js";
import {
  benchSpacePath,
  leaveBenchSpace,
  openBenchSpace,
  openBenchSpaceByCard,
  withGeneratedSpace,
} from "./support/bench-space.mjs";
import { webProcessPss } from "./support/process-memory.mjs";
import { median, mediansOf, writeResults } from "./support/results.mjs";

const KB = 1024;
const MB = 1024 * KB;
const SIZES = [
  { label: "64 KB", bytes: 64 * KB, conversions: true, scrollFloor: true },
  { label: "1 MB", bytes: MB, conversions: true },
  { label: "2 MB", bytes: 2 * MB, conversions: true },
  // The conversions of 5 MB take minutes; its editor is only compared with a bare view.
  { label: "5 MB", bytes: 5 * MB, conversions: false },
];
const TARGETS = {
  open: { "64 KB": 150, "1 MB": 500, "5 MB": 1500 },
  markdown1MB: 500,
  growth: 2.2,
  typedMedian: 8,
  typedWorst: 16,
  typedGrowth: 1.5,
  overhead: 1.3,
  scrollFrame: 16,
  toEnd: 100,
  memoryGrowth: 2,
};
const SCROLL_STEPS = 50;
// Scrolling as by a fast turn of a mouse wheel: many short steps, one per animation frame.
const WHEEL_STEPS = 100;
const WHEEL_STEP_PX = 100;
// Time for the page to settle after opening (restoring the caret and scroll position).
const SETTLE_MS = 1000;
// A save is written at the earliest this long after the last change.
const AUTOSAVE_DELAY_MS = 500;
const SAVE_WAIT_MS = 60000;
const CLOCK_TOLERANCE_MS = 50;

const { values } = parseArgs({
  options: {
    out: { type: "string" },
    runs: { type: "string", default: "5" },
    keys: { type: "string", default: "50" },
    sizes: { type: "string" },
  },
});
const sizeLabel = (label) => label.replaceAll(" ", "");
const chosenSizes = values.sizes?.split(",").map(sizeLabel);
const sizesToMeasure = chosenSizes
  ? SIZES.filter(({ label }) => chosenSizes.includes(sizeLabel(label)))
  : SIZES;
if (sizesToMeasure.length === 0) {
  throw new Error(`no size is named by --sizes ${values.sizes}`);
}
const runs = Number(values.runs);
const keys = Number(values.keys);

// What the scripts below share in the page: the open editor's view, waiting, the caret, the
// element that scrolls the editor and the last block.
const PAGE = `
  const view = document.querySelector(".tiptap").editor.view;
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Resolves with the time once the tasks queued before it (and their microtasks) have run.
  const afterQueuedTasks = () => new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => resolve(performance.now());
    port2.postMessage(null);
  });
  const scroller = (() => {
    const page = [document.body, document.documentElement];
    for (let element = view.dom.parentElement; !page.includes(element); element = element.parentElement) {
      const scrolls = /auto|scroll/.test(getComputedStyle(element).overflowY);
      if (scrolls && element.scrollHeight > element.clientHeight) return element;
    }
    return document.scrollingElement;
  })();
  const scrollSettled = async () => {
    let last = NaN;
    for (let still = 0; still < 10; ) {
      await nextFrame();
      still = scroller.scrollTop === last ? still + 1 : 0;
      last = scroller.scrollTop;
    }
  };
  // Puts the caret at the start, in the middle or at the end and waits until the page is still.
  const placeCaret = async (where) => {
    const { doc } = view.state;
    const Selection = view.state.selection.constructor;
    const selection =
      where === "start" ? Selection.atStart(doc)
      : where === "end" ? Selection.atEnd(doc)
      : Selection.near(doc.resolve(Math.floor(doc.content.size / 2)));
    view.focus();
    view.dispatch(view.state.tr.setSelection(selection).scrollIntoView());
    await scrollSettled();
  };
  // The element of the document's last top-level block while it is really drawn (a block
  // drawn as a placeholder or not in the page at all gives null).
  const lastBlock = () => {
    const { doc } = view.state;
    const lastPosition = doc.content.size - doc.lastChild.nodeSize;
    const drawn = (node) =>
      node instanceof HTMLElement && !node.classList.contains("offscreen-block") ? node : null;
    const byState = drawn(view.nodeDOM(lastPosition));
    if (byState) return byState;
    const lastChild = drawn(view.dom.lastElementChild);
    try {
      return lastChild && view.posAtDOM(lastChild, 0) >= lastPosition ? lastChild : null;
    } catch {
      return null;
    }
  };
  const inView = (element) => {
    const box = element.getBoundingClientRect();
    return box.height > 0 && box.bottom > 0 && box.top < innerHeight;
  };`;

// Runs an async body in the page; its result, or its failure as { error }.
const inPageScript = (body) => `
  const done = arguments[arguments.length - 1];
  const args = [...arguments].slice(0, -1);
  ${PAGE}
  (async () => { ${body} })().then(done, (error) => done({ error: String(error) + " " + (error?.stack ?? "") }));`;

async function inPage(driver, body, ...args) {
  const result = await driver.executeAsyncScript(inPageScript(body), ...args);
  if (result?.error) throw new Error(`in the page: ${result.error}`);
  return result;
}

// The conversions and the creation of editors, each figure one timed call, on the open editor
// and on a bare ProseMirror view built from the same classes and schema.
const MEASURE_STEPS = `
  const editor = view.dom.editor;
  const EditorClass = editor.constructor;
  const EditorView = view.constructor;
  const EditorState = view.state.constructor;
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
  const typeOne = (typedView) => {
    typedView.focus();
    const position = Math.floor(typedView.state.doc.content.size / 2);
    const selection = typedView.state.selection.constructor.near(typedView.state.doc.resolve(position));
    typedView.dispatch(typedView.state.tr.setSelection(selection));
    const [elapsed] = time(() => {
      typedView.dispatch(typedView.state.tr.insertText("a"));
      return typedView.dom.getBoundingClientRect();
    });
    return elapsed;
  };

  const [withConversions] = args;
  const figures = {};
  const made = [];
  // Typed into offscreen: the editor's own class (with the conversions) and the bare view.
  const typedViews = {};
  if (withConversions) {
    const [create, created] = time(() => new EditorClass({ element: host(), extensions: editor.options.extensions, content: json }));
    Object.assign(figures, { create });
    made.push(created);
    typedViews.typedOffscreen = created.view;
  }
  const [createBare, bare] = time(() => new EditorView(host(), {
    state: EditorState.create({ schema: editor.schema, doc: editor.schema.nodeFromJSON(json) }),
    attributes: { class: "tiptap" },
  }));
  Object.assign(figures, { createBare });
  made.push(bare);
  typedViews.typedBare = bare;
  if (withConversions) {
    const [markdown, text] = time(() => editor.storage.markdown.getMarkdown());
    const [html] = time(() => editor.getHTML());
    const [serialise] = time(() => JSON.stringify(editor.getJSON()));
    const [serialiseBare] = time(() => JSON.stringify(bare.state.doc.toJSON()));
    const [markdownInput, fromMarkdown] = time(() => new EditorClass({ element: host(), extensions: editor.options.extensions, content: text }));
    Object.assign(figures, { markdown, html, serialise, serialiseBare, markdownInput });
    made.push(fromMarkdown);
  }
  const typed = Object.fromEntries(Object.keys(typedViews).map((key) => [key, []]));
  for (let round = 0; round < 15; round++) {
    for (const [key, typedView] of Object.entries(typedViews)) typed[key].push(typeOne(typedView));
    await nextFrame();
    await wait(20);
  }
  for (const each of made) each.destroy();
  document.querySelectorAll("body > div[style*='-10000px']").forEach((element) => element.remove());
  view.focus();
  const middle = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
  for (const [key, times] of Object.entries(typed)) figures[key] = middle(times);
  return figures;`;

// From the top of the space, waits for a Ctrl+End key press: from its keydown event until the
// last block is drawn and in view; null when it is not after ten seconds.
const WATCH_CTRL_END = `
  await placeCaret("start");
  const block = lastBlock();
  if (block && inView(block)) throw new Error("the last block is in view at the top of the space");
  const TO_END_LIMIT_MS = 10000;
  window.benchToEnd = new Promise((resolve) => {
    addEventListener("keydown", (event) => {
      const start = event.timeStamp;
      const check = () => {
        const block = lastBlock();
        if (block && inView(block)) return resolve(performance.now() - start);
        if (performance.now() - start > TO_END_LIMIT_MS) return resolve(null);
        requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    }, { capture: true, once: true });
  });`;

// Typed characters dispatched in the page from the caret on: transaction and forced layout, one
// per frame. Each is split into its parts: ProseMirror's view update (which includes the layout
// its selection update forces), the rest of the dispatch (the new state, with every plugin's
// part, and the editor's handlers) and the layout still due afterwards.
const TYPE_BY_DISPATCH = `
  const [count] = args;
  const times = [];
  const parts = { viewUpdate: [], stateAndHandlers: [], layout: [] };
  let editedAt;
  let viewUpdate = 0;
  view.updateState = function (state) {
    const start = performance.now();
    Object.getPrototypeOf(view).updateState.call(this, state);
    viewUpdate += performance.now() - start;
  };
  try {
    for (let index = 0; index < count; index++) {
      viewUpdate = 0;
      const start = performance.now();
      view.dispatch(view.state.tr.insertText("a"));
      const dispatched = performance.now();
      editedAt = performance.timeOrigin + dispatched;
      view.dom.getBoundingClientRect();
      const laidOut = performance.now();
      times.push(laidOut - start);
      parts.viewUpdate.push(viewUpdate);
      parts.stateAndHandlers.push(dispatched - start - viewUpdate);
      parts.layout.push(laidOut - dispatched);
      await nextFrame();
      await wait(20);
    }
  } finally {
    delete view.updateState;
  }
  // The page's clock counts whole milliseconds here, so the parts are means.
  const mean = (list) => list.reduce((sum, value) => sum + value, 0) / list.length;
  return { times, editedAt, parts: Object.fromEntries(Object.entries(parts).map(([key, list]) => [key, mean(list)])) };`;

// Times each key pressed from now on: from its keydown event until, once the tasks it queued are
// done, its edit is in the page and laid out (key), and until the next animation frame (frame).
const WATCH_KEYS = `
  const measured = [];
  let pending = null;
  let lastChange = null;
  const observer = new MutationObserver(() => {
    const key = pending;
    if (key === null || key.changed) return;
    key.changed = true;
    lastChange = performance.now();
    afterQueuedTasks().then(() => {
      view.dom.getBoundingClientRect();
      const laidOut = performance.now();
      requestAnimationFrame(() => {
        view.dom.getBoundingClientRect();
        measured.push({
          key: laidOut - key.start,
          frame: performance.now() - key.start,
          edited: (key.edited ?? laidOut) - key.start,
        });
        pending = null;
      });
    });
  });
  observer.observe(view.dom, { subtree: true, childList: true, characterData: true });
  // When the editor has taken the key's edit into its state and view: after the browser's own
  // insertion, ProseMirror's reading of it and the view's update.
  const editor = view.dom.editor;
  const onTransaction = () => {
    if (pending !== null && pending.edited === undefined) pending.edited = performance.now();
  };
  editor.on("transaction", onTransaction);
  const onKeyDown = (event) => { pending = { start: event.timeStamp }; };
  addEventListener("keydown", onKeyDown, true);
  window.benchKeys = {
    measured,
    stop() {
      observer.disconnect();
      editor.off("transaction", onTransaction);
      removeEventListener("keydown", onKeyDown, true);
      return { measured, editedAt: performance.timeOrigin + lastChange };
    },
  };`;

const KEY_MEASURED = `
  const [count] = args;
  for (const start = performance.now(); window.benchKeys.measured.length < count; await nextFrame()) {
    if (performance.now() - start > 10000) throw new Error("a key press did not change the document");
  }
  return null;`;

// Scroll steps of `distance` pixels from the top, each in an animation frame: the layout right
// after the scroll, the main thread's work in the frame (from its start until it is free
// again) and the time since the frame before. Ends early at the bottom.
const SCROLL_STEPS_FROM_TOP = `
  const scrollSteps = async (steps, distance) => {
    const frames = [];
    let previous = await nextFrame();
    for (let step = 0; step < steps; step++) {
      const frame = await nextFrame();
      const before = scroller.scrollTop;
      const start = performance.now();
      // The page scrolls smoothly by its style sheet; each step here is one jump.
      scroller.scrollTo({ top: before + distance, behavior: "instant" });
      view.dom.getBoundingClientRect();
      const layout = performance.now() - start;
      if (scroller.scrollTop === before) break;
      const free = await afterQueuedTasks();
      frames.push({ layout, busy: free - frame, gap: frame - previous });
      previous = frame;
    }
    if (frames.length === 0) throw new Error("the page did not scroll");
    return frames;
  };`;

const MEASURE_SCROLL = `
  ${SCROLL_STEPS_FROM_TOP}
  const [steps, distance] = args;
  await placeCaret("start");
  return scrollSteps(steps, distance ?? innerHeight);`;

// The same scroll steps over a static copy of the document's HTML in place of the editor, with
// nothing to draw or follow: what a frame costs this browser here whatever the page does.
const MEASURE_SCROLL_FLOOR = `
  ${SCROLL_STEPS_FROM_TOP}
  const [steps] = args;
  await placeCaret("start");
  const copy = document.createElement("div");
  copy.className = view.dom.className;
  copy.innerHTML = view.dom.editor.getHTML();
  view.dom.style.display = "none";
  view.dom.after(copy);
  try {
    await scrollSettled();
    return await scrollSteps(steps, innerHeight);
  } finally {
    copy.remove();
    view.dom.style.display = "";
  }`;

async function measureToEnd(driver) {
  await inPage(driver, WATCH_CTRL_END);
  await pressChord(driver, Key.CONTROL, Key.END);
  const elapsed = await inPage(driver, "return await window.benchToEnd;");
  if (elapsed !== null) return elapsed;
  // Recorded as endless (null in the results file), so the other figures are still taken.
  console.warn(
    "Ctrl+End: the last block was not in view ten seconds after the key",
  );
  return Infinity;
}

async function typeByKeys(driver) {
  await inPage(driver, WATCH_KEYS);
  for (let count = 1; count <= keys; count++) {
    await driver.actions().sendKeys("a").perform();
    await inPage(driver, KEY_MEASURED, count);
  }
  return driver.executeScript("return window.benchKeys.stop();");
}

/**
 * Waits until the space's file has been saved after the last edit, made at `editedAt` (ms since
 * 1970 by the page's clock). File times and the page's clock may be a few milliseconds off this
 * process's clock.
 */
async function savedAfter(file, editedAt) {
  const deadline = Date.now() + SAVE_WAIT_MS;
  while (
    (await stat(file)).mtimeMs <
    editedAt + AUTOSAVE_DELAY_MS - CLOCK_TOLERANCE_MS
  ) {
    if (Date.now() > deadline)
      throw new Error("the edits were not saved in time");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const worst = (numbers) => Math.max(...numbers);

async function measureTyping(driver, file) {
  const typing = {};
  for (const where of ["middle", "end"]) {
    await inPage(driver, "await placeCaret(args[0]); return null;", where);
    const dispatch = await inPage(driver, TYPE_BY_DISPATCH, keys);
    await savedAfter(file, dispatch.editedAt);
    const pressed = await typeByKeys(driver);
    await savedAfter(file, pressed.editedAt);
    const dispatched = dispatch.times;
    const pressedKey = pressed.measured.map((key) => key.key);
    const pressedFrame = pressed.measured.map((key) => key.frame);
    const pressedEdited = pressed.measured.map((key) => key.edited);
    typing[where] = {
      dispatched: median(dispatched),
      dispatchedWorst: worst(dispatched),
      dispatchedParts: dispatch.parts,
      key: median(pressedKey),
      keyWorst: worst(pressedKey),
      keyToFrame: median(pressedFrame),
      keyToEdit: median(pressedEdited),
      samples: {
        dispatched,
        key: pressedKey,
        keyToFrame: pressedFrame,
        keyToEdit: pressedEdited,
      },
    };
  }
  return typing;
}

function summariseScroll(frames) {
  const of = (key) => frames.map((frame) => frame[key]);
  return {
    steps: frames.length,
    busy: median(of("busy")),
    busyWorst: worst(of("busy")),
    layout: median(of("layout")),
    layoutWorst: worst(of("layout")),
    gap: median(of("gap")),
    gapWorst: worst(of("gap")),
  };
}

// The web process's memory with the space open, a settling pause after its first opening in
// the program, before any other measure has made garbage.
async function measureMemory(driver, sandbox) {
  await openBenchSpace(driver);
  await driver.sleep(SETTLE_MS);
  const webProcessMB = await webProcessPss(sandbox);
  await leaveBenchSpace(driver);
  return webProcessMB;
}

async function measureRun(driver, size) {
  const open = await openBenchSpace(driver);
  await driver.sleep(SETTLE_MS);
  const toEnd = await measureToEnd(driver);
  const steps = await inPage(driver, MEASURE_STEPS, size.conversions);
  await leaveBenchSpace(driver);
  const openByCard = await openBenchSpaceByCard(driver);
  await leaveBenchSpace(driver);
  return { open, openByCard, toEnd, ...steps };
}

function measure(size) {
  return withGeneratedSpace(size.bytes, async (driver, sandbox) => {
    await driver.manage().setTimeouts({ script: 300000 });
    const webProcessMB = await measureMemory(driver, sandbox);
    const samples = [];
    for (let run = 0; run < runs; run++) {
      samples.push(await measureRun(driver, size));
    }
    await openBenchSpace(driver);
    await driver.sleep(SETTLE_MS);
    const typing = await measureTyping(driver, benchSpacePath(sandbox));
    const scrollFrames = await inPage(driver, MEASURE_SCROLL, SCROLL_STEPS);
    const wheelFrames = await inPage(
      driver,
      MEASURE_SCROLL,
      WHEEL_STEPS,
      WHEEL_STEP_PX,
    );
    const floorFrames = size.scrollFloor
      ? await inPage(driver, MEASURE_SCROLL_FLOOR, SCROLL_STEPS)
      : null;
    return {
      size: size.label,
      bytes: size.bytes,
      medians: mediansOf(samples),
      webProcessMB,
      typing,
      scroll: summariseScroll(scrollFrames),
      wheel: summariseScroll(wheelFrames),
      ...(floorFrames && { scrollFloor: summariseScroll(floorFrames) }),
      samples,
      scrollFrames,
      wheelFrames,
    };
  });
}

const format = (figures) =>
  Object.entries(figures)
    .filter(([, value]) => typeof value === "number")
    .map(([key, value]) => `${key} ${value.toFixed(1)}`)
    .join(", ");

const results = [];
for (const size of sizesToMeasure) {
  const result = await measure(size);
  results.push(result);
  const { middle, end } = result.typing;
  console.log(
    `${size.label}: web process ${result.webProcessMB.toFixed(0)} MB; (ms, medians of ${runs}) ` +
      `${format(result.medians)}; typed character ` +
      `(medians and worst of ${keys}): middle ${format(middle)}; end ${format(end)}; ` +
      `scroll frames (medians and worst): ${format(result.scroll)}; ` +
      `by ${WHEEL_STEP_PX} px a frame: ${format(result.wheel)}`,
  );
}
if (values.out) {
  await writeResults(values.out, results);
}

// The figures beside their targets, from a run over every size.
function printSummary() {
  const bySize = Object.fromEntries(
    results.map((result) => [result.size, result]),
  );
  const small = bySize["64 KB"];
  const oneMB = bySize["1 MB"];
  const twoMB = bySize["2 MB"];
  const fiveMB = bySize["5 MB"];
  const ms = (value) => `${value.toFixed(1)} ms`;
  const growth = (key) => twoMB.medians[key] / oneMB.medians[key];
  const conversions = [
    "open",
    "create",
    "markdown",
    "html",
    "serialise",
    "markdownInput",
  ];
  const partsLine = ({ viewUpdate, stateAndHandlers, layout }) =>
    `view update ${ms(viewUpdate)}, state and handlers ${ms(stateAndHandlers)}, layout ${ms(layout)}`;
  const typedLine = ({ size, typing }) =>
    ["middle", "end"]
      .map(
        (where) =>
          `${size} ${where}: dispatched ${ms(typing[where].dispatched)} ` +
          `(worst ${ms(typing[where].dispatchedWorst)}; means: ${partsLine(typing[where].dispatchedParts)}), ` +
          `key ${ms(typing[where].key)} (worst ${ms(typing[where].keyWorst)}; its edit in the ` +
          `editor's state and view after ${ms(typing[where].keyToEdit)})`,
      )
      .join("; ");
  const typedGrowth = (where) =>
    ["dispatched", "key"]
      .map(
        (key) =>
          `${key} ${(fiveMB.typing[where][key] / small.typing[where][key]).toFixed(2)}`,
      )
      .join(", ");

  console.log(
    `open (target): ${Object.entries(TARGETS.open)
      .map(
        ([label, target]) =>
          `${label} ${ms(bySize[label].medians.open)}, by its card ` +
          `${ms(bySize[label].medians.openByCard)} (< ${target}), beside a bare ProseMirror ` +
          `view's creation ${ms(bySize[label].medians.createBare)}`,
      )
      .join("; ")}`,
  );
  console.log(
    `typed character (target: median < ${TARGETS.typedMedian}, worst < ${TARGETS.typedWorst} ` +
      `at every size; 5 MB median <= ${TARGETS.typedGrowth}x the 64 KB one): ` +
      `${results.map(typedLine).join("; ")}; 5 MB over 64 KB in the middle: ` +
      `${typedGrowth("middle")}, at the end: ${typedGrowth("end")}; a bare ProseMirror view ` +
      `offscreen at 5 MB ${ms(fiveMB.medians.typedBare)}`,
  );
  console.log(
    `at 5 MB: scroll frame ${ms(fiveMB.scroll.busy)} (worst ${ms(fiveMB.scroll.busyWorst)}; ` +
      `target < ${TARGETS.scrollFrame}), by ${WHEEL_STEP_PX} px a frame ${ms(fiveMB.wheel.busy)} ` +
      `(worst ${ms(fiveMB.wheel.busyWorst)}), beside the same steps over a static copy of the 64 KB ` +
      `space's text ${ms(small.scrollFloor.busy)} (worst ${ms(small.scrollFloor.busyWorst)}); ` +
      `Ctrl+End to the last block ${ms(fiveMB.medians.toEnd)} ` +
      `(target < ${TARGETS.toEnd}); web process ${fiveMB.webProcessMB.toFixed(0)} MB, ` +
      `${(fiveMB.webProcessMB / small.webProcessMB).toFixed(2)}x the 64 KB ` +
      `space's ${small.webProcessMB.toFixed(0)} MB (target <= ${TARGETS.memoryGrowth}x)`,
  );
  console.log(
    `conversions at 1 MB: getMarkdown ${ms(oneMB.medians.markdown)} (target < ` +
      `${TARGETS.markdown1MB}); growth to 2 MB: ${conversions
        .map((key) => `${key} ${growth(key).toFixed(2)}`)
        .join(
          ", ",
        )} (target <= ${TARGETS.growth}); over bare ProseMirror at 2 MB: creation ` +
      `${(twoMB.medians.create / twoMB.medians.createBare).toFixed(2)}, typed character ` +
      `${(twoMB.medians.typedOffscreen / twoMB.medians.typedBare).toFixed(2)} (target <= ` +
      `${TARGETS.overhead}; both offscreen in the editor's container)`,
  );
}

if (results.length === SIZES.length) {
  printSummary();
}
