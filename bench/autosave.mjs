// Autosave benchmark in the real program, typing in generated spaces of 1 MB and 2 MB:
// - the cost of one save as the page makes it: serialising the document (from the timer until
//   the text is ready; of it, getJSON as toJSON), encoding the bridge's message, handing it to the channel
//   (postMessage), the host's write round trip, and the time the page's main thread is held by
//   the save; beside them the same serialisation and write called directly, and a write of one
//   byte (the round trip's fixed cost);
// - whether typing stalls while a save runs: bursts of keystrokes every 16 ms for 400 ms, one
//   starting when a save's 500 ms pause has run out and one with no save due. Each keystroke is
//   timed (transaction dispatch and forced layout), and so is its wait: how long it waited for
//   the main thread once it was due and the one before it was done; the first keystroke of the
//   burst under a save waits for the save's own work. Beside them, the longest gap between
//   animation frames.
//
//   node bench/autosave.mjs --out bench/results/autosave.json [--runs 5]
import { parseArgs } from "node:util";
import {
  BENCH_SPACE_FILE,
  openBenchSpace,
  withGeneratedSpace,
} from "./support/bench-space.mjs";
import { median, mediansOf, writeResults } from "./support/results.mjs";

const SIZES = [
  { label: "1 MB", bytes: 1024 * 1024 },
  { label: "2 MB", bytes: 2 * 1024 * 1024 },
];
const TARGETS = { save1MB: 100, keystrokeDuringSave: 16 };
// Time for the page to restore the caret and scroll position after opening.
const SETTLE_MS = 1000;

const { values } = parseArgs({
  options: { out: { type: "string" }, runs: { type: "string", default: "5" } },
});
const runs = Number(values.runs);

// Runs inside the page. The page's own saves are observed by wrapping setTimeout (a save starts
// when the 500 ms timer runs out), the editor's getJSON (the document as objects), JSON.stringify
// (the bridge's message, encoded once the document's text is ready) and the host channel's
// postMessage (the write leaves there, and its answer ends the host's round trip); the wrappers
// are removed at the end.
const MEASURE_AUTOSAVE = `
  const [rounds, spaceFile, done] = arguments;
  const AUTOSAVE_DELAY_MS = 500;
  const KEY_INTERVAL_MS = 16;
  const KEYS_PER_BURST = 25;
  const PROBE_FILE = "Vellumar/write-probe.txt";
  const editor = document.querySelector(".tiptap").editor;
  const view = editor.view;
  const channel = window.webkit.messageHandlers.host;
  const now = () => performance.now();
  const setTimer = window.setTimeout;
  const wait = (ms) => new Promise((resolve) => setTimer(resolve, ms));

  const directSaves = async () => {
    const measured = [];
    const write = async (path, contents) => {
      const start = now();
      await window.vellumarHost.invoke("write_text_file", { path, baseDir: "Document", contents });
      return now() - start;
    };
    for (let index = 0; index < 5; index++) {
      const start = now();
      const text = JSON.stringify(editor.getJSON());
      const serialise = now() - start;
      measured.push({
        serialise,
        write: await write(spaceFile, text),
        smallWrite: await write(PROBE_FILE, "x"),
      });
    }
    return measured;
  };

  // A message is a list of strings, the JSON header first; the header alone is a string.
  const isWriteMessage = (message) =>
    [message].flat()[0].slice(0, 64).includes('"write_text_file"');
  const saves = [];
  let serialising = null;
  // Called once when the next save starts, in the middle of it.
  let onSaveStart = null;
  const observeSaves = () => {
    window.setTimeout = function (callback, delay, ...rest) {
      if (delay !== AUTOSAVE_DELAY_MS) return setTimer.call(this, callback, delay, ...rest);
      return setTimer.call(this, function (...args) {
        const start = now();
        serialising = { start };
        if (onSaveStart) {
          const notify = onSaveStart;
          onSaveStart = null;
          notify(start);
        }
        return callback.apply(this, args);
      }, delay, ...rest);
    };
    const getJSON = editor.getJSON;
    editor.getJSON = function () {
      const json = getJSON.call(this);
      if (serialising) Object.assign(serialising, { built: now(), json });
      return json;
    };
    const stringify = JSON.stringify;
    JSON.stringify = function (value, ...options) {
      const start = now();
      const text = stringify.call(this, value, ...options);
      if (serialising && isWriteMessage(text)) Object.assign(serialising, { encodingStart: start, encoded: now() });
      return text;
    };
    const postMessage = channel.postMessage;
    channel.postMessage = function (message) {
      if (!isWriteMessage(message)) return postMessage.call(this, message);
      const sent = now();
      const save = { start: sent, ...serialising, sent };
      save.encodingStart ??= sent;
      save.encoded ??= sent;
      save.built ??= save.start;
      delete save.json;
      serialising = null;
      const answer = postMessage.call(this, message);
      save.posted = now();
      save.finished = new Promise((resolve) => {
        const settle = () => { save.answered = now(); resolve(); };
        answer.then(settle, settle);
      });
      saves.push(save);
      return answer;
    };
    return () => {
      JSON.stringify = stringify;
      window.setTimeout = setTimer;
      delete editor.getJSON;
      delete channel.postMessage;
    };
  };

  // The first save that starts after \`time\`, once the host has answered it.
  const saveAfter = async (time) => {
    for (let waited = 0; waited < 10000; waited += 10) {
      const save = saves.find((candidate) => candidate.start >= time);
      if (save) {
        await save.finished;
        return save;
      }
      await wait(10);
    }
    throw new Error("no save was made after typing stopped");
  };

  const frames = [];
  let recordingFrames = true;
  const recordFrame = () => {
    frames.push(now());
    if (recordingFrames) requestAnimationFrame(recordFrame);
  };
  const longestFrameGap = (from, to) => {
    let longest = 0;
    for (let index = 1; index < frames.length; index++) {
      if (frames[index] > from && frames[index - 1] < to) {
        longest = Math.max(longest, frames[index] - frames[index - 1]);
      }
    }
    return longest;
  };

  const keystroke = () => {
    const start = now();
    view.dispatch(view.state.tr.insertText("a").scrollIntoView());
    view.dom.getBoundingClientRect();
    return { start, end: now() };
  };

  // Keystrokes due every KEY_INTERVAL_MS from \`firstDue\`; a late one is not made up for.
  const burst = (firstDue) => new Promise((resolve) => {
    const keys = [];
    const dueAt = (index) => firstDue + index * KEY_INTERVAL_MS;
    const next = () => {
      keys.push({ due: dueAt(keys.length), ...keystroke() });
      if (keys.length === KEYS_PER_BURST) return resolve(keys);
      setTimer(next, Math.max(0, dueAt(keys.length) - now()));
    };
    setTimer(next, Math.max(0, firstDue - now()));
  });

  // How long a keystroke waited for the main thread once it was due and the one before was done.
  const keyWait = (key, index, keys) =>
    key.start - Math.max(key.due, index === 0 ? key.due : keys[index - 1].end);

  const middle = (numbers) => numbers.sort((a, b) => a - b)[Math.floor(numbers.length / 2)];

  const summarise = async (keys, prefix) => {
    await wait(50);
    const from = keys[0].due;
    const to = keys.at(-1).end;
    return {
      [prefix + "Keystroke"]: Math.max(...keys.map((key) => key.end - key.start)),
      [prefix + "KeystrokeMedian"]: middle(keys.map((key) => key.end - key.start)),
      [prefix + "FirstKeyWait"]: keyWait(keys[0], 0, keys),
      [prefix + "KeyWait"]: Math.max(...keys.map(keyWait)),
      [prefix + "FrameGap"]: longestFrameGap(from, to),
    };
  };

  // Each keystroke as [due, start, end] in whole milliseconds from \`origin\`.
  const trace = (keys, origin) =>
    keys.map((key) => [key.due, key.start, key.end].map((time) => Math.round(time - origin)));

  const saveFigures = (save) => ({
    serialise: save.encodingStart - save.start,
    toJSON: save.built - save.start,
    encodeMessage: save.encoded - save.encodingStart,
    postMessage: save.posted - save.sent,
    hostRoundTrip: save.answered - save.sent,
    mainThreadHeld: save.posted - save.start,
    total: save.answered - save.start,
  });

  const round = async () => {
    const quietKeys = await burst(now() + 20);
    if (saves.some((save) => save.start >= quietKeys[0].due && save.start <= quietKeys.at(-1).end)) {
      throw new Error("a save ran during the keystrokes that should have put it off");
    }
    const quiet = await summarise(quietKeys, "noSave");
    const quietSave = await saveAfter(quietKeys.at(-1).end);
    await wait(100);

    const saveStarted = new Promise((resolve) => { onSaveStart = resolve; });
    const first = keystroke();
    const saveKeys = await burst(await saveStarted);
    const save = saves.find((candidate) => candidate.start >= first.end);
    await save.finished;
    const during = await summarise(saveKeys, "duringSave");
    const keysDuringSave = saveKeys.filter((key) => key.end >= save.start && key.due <= save.answered);
    await saveAfter(saveKeys.at(-1).end);
    await wait(100);
    return {
      saves: [saveFigures(quietSave), saveFigures(save)],
      typing: { ...quiet, ...during, keysDuringSave: keysDuringSave.length },
      trace: {
        noSave: trace(quietKeys, quietKeys[0].due),
        duringSave: trace(saveKeys, first.end),
        save: [save.start, save.posted, save.answered].map((time) => Math.round(time - first.end)),
      },
    };
  };

  (async () => {
    const middle = Math.floor(view.state.doc.content.size / 2);
    const caret = view.state.selection.constructor.near(view.state.doc.resolve(middle));
    view.dispatch(view.state.tr.setSelection(caret).scrollIntoView());
    await wait(100);
    const direct = await directSaves();
    const stopObserving = observeSaves();
    requestAnimationFrame(recordFrame);
    try {
      const measured = [];
      for (let index = 0; index < rounds; index++) measured.push(await round());
      return { direct, rounds: measured, bytes: JSON.stringify(editor.getJSON()).length };
    } finally {
      recordingFrames = false;
      stopObserving();
    }
  })().then(done, (error) => done({ error: \`\${error}\\n\${error && error.stack}\` }));`;

// The figures in the order they are printed; WebDriver does not keep the page's key order.
const SAVE_FIGURES = [
  "serialise",
  "toJSON",
  "encodeMessage",
  "postMessage",
  "mainThreadHeld",
  "hostRoundTrip",
  "total",
];
const DIRECT_FIGURES = ["serialise", "write", "smallWrite"];
const TYPING_FIGURES = ["noSave", "duringSave"].flatMap((prefix) =>
  ["Keystroke", "KeystrokeMedian", "FirstKeyWait", "KeyWait", "FrameGap"].map(
    (figure) => prefix + figure,
  ),
);

const pick = (figures, keys) =>
  Object.fromEntries(keys.map((key) => [key, figures[key]]));
const worstOf = (samples, keys) =>
  Object.fromEntries(
    keys.map((key) => [key, Math.max(...samples.map((sample) => sample[key]))]),
  );

async function measure(size) {
  const measured = await withGeneratedSpace(size.bytes, async (driver) => {
    await openBenchSpace(driver);
    await driver.sleep(SETTLE_MS);
    return driver.executeAsyncScript(MEASURE_AUTOSAVE, runs, BENCH_SPACE_FILE);
  });
  if (measured.error) throw new Error(`in the page: ${measured.error}`);
  const saves = measured.rounds.flatMap((round) => round.saves);
  const typing = measured.rounds.map((round) => round.typing);
  return {
    size: size.label,
    fileBytes: measured.bytes,
    save: pick(mediansOf(saves), SAVE_FIGURES),
    direct: pick(mediansOf(measured.direct), DIRECT_FIGURES),
    worst: worstOf(typing, TYPING_FIGURES),
    medianKeysDuringSave: median(typing.map((sample) => sample.keysDuringSave)),
    samples: {
      saves,
      typing,
      direct: measured.direct,
      traces: measured.rounds.map((round) => round.trace),
    },
  };
}

const format = (figures) =>
  Object.entries(figures)
    .map(([key, value]) => `${key} ${value.toFixed(1)}`)
    .join(", ");

const results = [];
for (const size of SIZES) {
  const result = await measure(size);
  results.push(result);
  console.log(
    `${size.label} (file ${(result.fileBytes / 1024).toFixed(0)} KB; ms): page's saves, medians ` +
      `of ${result.samples.saves.length}: ${format(result.save)}; called directly, medians of ` +
      `${result.samples.direct.length}: ${format(result.direct)}; typing, worst of ${runs} ` +
      `bursts: ${format(result.worst)} (keystrokes inside a save window, median ` +
      `${result.medianKeysDuringSave})`,
  );
}
if (values.out) {
  await writeResults(values.out, results);
}

const [oneMB, twoMB] = results;
const both = (key, digits = 0) =>
  `${oneMB.worst[key].toFixed(digits)} / ${twoMB.worst[key].toFixed(digits)}`;
const save = oneMB.save;
console.log(
  `autosave at 1 MB: save ${save.total.toFixed(0)} ms (serialise ${save.serialise.toFixed(0)}, ` +
    `bridge message ${save.encodeMessage.toFixed(0)}, postMessage ${save.postMessage.toFixed(0)}, ` +
    `host round trip ${save.hostRoundTrip.toFixed(0)}; target < ${TARGETS.save1MB}), at 2 MB ` +
    `${twoMB.save.total.toFixed(0)} ms (growth ${(twoMB.save.total / save.total).toFixed(2)}); ` +
    `main thread held by a save ${save.mainThreadHeld.toFixed(0)} / ` +
    `${twoMB.save.mainThreadHeld.toFixed(0)} ms; at 1 MB / 2 MB, longest keystroke during saves ` +
    `${both("duringSaveKeystroke", 1)} ms (target < ${TARGETS.keystrokeDuringSave}; with no save ` +
    `${both("noSaveKeystroke", 1)}), a keystroke due as a save starts waits ` +
    `${both("duringSaveFirstKeyWait")} ms (with no save ${both("noSaveFirstKeyWait")}), ` +
    `longest wait of a keystroke ${both("duringSaveKeyWait")} ms ` +
    `(with no save ${both("noSaveKeyWait")}), longest frame gap ${both("duringSaveFrameGap")} ms ` +
    `(with no save ${both("noSaveFrameGap")})`,
);
