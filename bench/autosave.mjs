// Autosave benchmark in the real program, typing in generated spaces of 64 KB, 1 MB, 2 MB and
// 5 MB:
// - the cost of one save as the page makes it, from its 500 ms timer running out: how long the
//   timer's own task holds the page's main thread (until a message posted as it starts gets
//   through), the longest task on the main thread from then until the file is written (a chain
//   of messages, each noting the time since the one before), and the whole save, until the
//   file is in place on disk (watched by this process). Where the page still hands the file's
//   text to the host's channel as a JSON message, the parts of that road as well: from the timer
//   until the message is encoded, encoding it, handing it to the channel (postMessage) and the
//   host's answer. Beside them the same serialisation and write called directly, and a write of
//   one byte (the round trip's fixed cost); and the messages of file calls the save sends the
//   host, each one round trip between the processes;
// - whether typing stalls while a save runs: bursts of keystrokes every 16 ms for 400 ms, one
//   starting when a save's 500 ms pause has run out and one with no save due. Each keystroke is
//   timed (transaction dispatch and forced layout), and so is its wait: how long it waited for
//   the main thread once it was due and the one before it was done; the first keystroke of the
//   burst under a save waits for the save's own work. Beside them, the longest gap between
//   animation frames.
//
//   node bench/autosave.mjs --out bench/results/autosave.json [--runs 5]
import { watch } from "node:fs";
import { stat } from "node:fs/promises";
import path from "node:path";
import { parseArgs } from "node:util";
import {
  BENCH_SPACE_FILE,
  benchSpacePath,
  openBenchSpace,
  withGeneratedSpace,
} from "./support/bench-space.mjs";
import { median, mediansOf, writeResults } from "./support/results.mjs";

const KB = 1024;
const MB = 1024 * KB;
const SIZES = [
  { label: "64 KB", bytes: 64 * KB },
  { label: "1 MB", bytes: MB },
  { label: "2 MB", bytes: 2 * MB },
  { label: "5 MB", bytes: 5 * MB },
];
const TARGETS = {
  save1MB: 100,
  save5MB: 300,
  mainThread5MB: 16,
  keystrokeDuringSave: 16,
};
// Time for the page to restore the caret and scroll position after opening.
const SETTLE_MS = 1000;
const SAVE_WAIT_MS = 60000;

const { values } = parseArgs({
  options: { out: { type: "string" }, runs: { type: "string", default: "5" } },
});
const runs = Number(values.runs);

// Installed once in the page as `window.benchAutosave`. The page's own saves are found by
// wrapping setTimeout: a save starts when its 500 ms timer runs out. From then a chain of
// messages measures the main thread's tasks until this process has seen the file written. Where
// the bridge still encodes the write as a JSON text (JSON.stringify) and hands it to the host's
// channel (postMessage), wrappers note those steps too. Before the wrappers go in, the same
// serialisation and write are made directly.
const INSTALL = `
  const [spaceFile, done] = arguments;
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

  // The main thread's tasks from \`start\` on, until stopped: the first one (the task running at
  // \`start\`, until a message posted then gets through) and the longest.
  const startProbe = (start) => {
    const probe = { first: null, longest: 0, stopped: false };
    let last = start;
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      const time = now();
      probe.first ??= time - start;
      probe.longest = Math.max(probe.longest, time - last);
      last = time;
      if (probe.stopped) port1.close();
      else port2.postMessage(null);
    };
    port2.postMessage(null);
    return probe;
  };

  const saves = [];
  const state = { onSaveStart: null };
  // A message is JSON text, or a list of strings with the JSON header first.
  const isWriteMessage = (message) => {
    const header = [message].flat()[0];
    return typeof header === "string" && header.slice(0, 64).includes('"write_text_file"');
  };
  // A message that looks at, reads or writes a file: the page's other calls are not the save's.
  const FILE_OPERATION = /"(exists|stat|read_text_file|write_text_file|begin_write|write_piece|commit_write|abandon_write)"/;
  const isFileMessage = (message) => FILE_OPERATION.test([message].flat()[0]);
  // The newest save whose write has not reached the channel yet.
  const savePosting = () => {
    const save = saves.at(-1);
    return save && !save.bridge ? save : null;
  };

  const observeSaves = () => {
    window.setTimeout = function (callback, delay, ...rest) {
      if (delay !== AUTOSAVE_DELAY_MS || typeof callback !== "function") {
        return setTimer.call(this, callback, delay, ...rest);
      }
      return setTimer.call(this, function (...args) {
        const timer = now();
        const save = {
          timer, probe: startProbe(timer), encoding: null, answered: null, messages: 0,
        };
        saves.push(save);
        if (state.onSaveStart) {
          const notify = state.onSaveStart;
          state.onSaveStart = null;
          notify(timer);
        }
        return callback.apply(this, args);
      }, delay, ...rest);
    };
    const stringify = JSON.stringify;
    JSON.stringify = function (value, ...options) {
      const start = now();
      const text = stringify.call(this, value, ...options);
      const save = savePosting();
      if (save && isWriteMessage(text)) save.encoding = { start, end: now() };
      return text;
    };
    const postMessage = channel.postMessage;
    channel.postMessage = function (message) {
      const running = saves.at(-1);
      if (running && !running.probe.stopped && isFileMessage(message)) running.messages += 1;
      const save = savePosting();
      if (!save || !isWriteMessage(message)) return postMessage.call(this, message);
      const sent = now();
      const answer = postMessage.call(this, message);
      const posted = now();
      const encoding = save.encoding ?? { start: sent, end: sent };
      save.bridge = {
        serialise: encoding.start - save.timer,
        encodeMessage: encoding.end - encoding.start,
        postMessage: posted - sent,
      };
      save.answered = new Promise((resolve) => {
        const settle = () => {
          save.bridge.hostRoundTrip = now() - sent;
          resolve();
        };
        answer.then(settle, settle);
      });
      return answer;
    };
  };

  const frames = [];
  const recordFrame = () => {
    frames.push(now());
    requestAnimationFrame(recordFrame);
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

  // The save that started as save number \`index\`, once it has.
  const saveStarted = async (index) => {
    for (const start = now(); saves.length <= index; await wait(10)) {
      if (now() - start > 10000) throw new Error("no save was made after typing stopped");
    }
    return saves[index].timer;
  };

  // Ends the measuring of save number \`index\` (its file is written) and gives its figures.
  const finishSave = async (index) => {
    const save = saves[index];
    save.probe.stopped = true;
    await save.answered;
    return {
      timerTask: save.probe.first,
      longestTask: save.probe.longest,
      messages: save.messages,
      bridge: save.bridge ?? null,
    };
  };

  const quietBurst = async () => {
    const index = saves.length;
    const keys = await burst(now() + 20);
    if (saves.length > index) {
      throw new Error("a save ran during the keystrokes that should have put it off");
    }
    return { index, keys, typing: await summarise(keys, "noSave") };
  };

  const burstAsSaveStarts = async () => {
    const index = saves.length;
    const started = new Promise((resolve) => { state.onSaveStart = resolve; });
    const first = keystroke();
    const keys = await burst(await started);
    return { index, first, keys, typing: await summarise(keys, "duringSave") };
  };

  (async () => {
    const caret = view.state.selection.constructor.near(
      view.state.doc.resolve(Math.floor(view.state.doc.content.size / 2)));
    view.dispatch(view.state.tr.setSelection(caret).scrollIntoView());
    await wait(100);
    const direct = await directSaves();
    observeSaves();
    requestAnimationFrame(recordFrame);
    window.benchAutosave = { saveStarted, finishSave, quietBurst, burstAsSaveStarts };
    return { direct };
  })().then(done, (error) => done({ error: String(error?.stack ?? error) }));`;

async function inPage(driver, call, ...args) {
  const result = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.benchAutosave.${call}(...[...arguments].slice(0, -1))
       .then(done, (error) => done({ error: String(error?.stack ?? error) }));`,
    ...args,
  );
  if (result?.error) throw new Error(`in the page: ${result.error}`);
  return result;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// This process's time, in ms since 1970.
const now = () => performance.timeOrigin + performance.now();

/** Notes the times (since 1970, in ms) at which `file` is put in place or changed. */
function watchWrites(file) {
  const writes = [];
  const watcher = watch(path.dirname(file), (_, name) => {
    if (name === path.basename(file)) writes.push(now());
  });
  return {
    async firstAfter(time) {
      const deadline = Date.now() + SAVE_WAIT_MS;
      for (;;) {
        const written = writes.find((candidate) => candidate >= time);
        if (written !== undefined) return written;
        if (Date.now() > deadline)
          throw new Error("a save did not reach the disk");
        await sleep(2);
      }
    },
    close: () => watcher.close(),
  };
}

/**
 * The page's clock (performance.now) against this process's time since 1970, from the quickest of
 * a few round trips: the page's times are read halfway through each.
 */
async function pageClock(driver) {
  let quickest = { roundTrip: Infinity };
  for (let sample = 0; sample < 5; sample++) {
    const sent = now();
    const pageTime = await driver.executeScript("return performance.now()");
    const received = now();
    if (received - sent < quickest.roundTrip) {
      quickest = {
        roundTrip: received - sent,
        origin: (sent + received) / 2 - pageTime,
      };
    }
  }
  return {
    toPage: (time) => time - quickest.origin,
    fromPage: (pageTime) => pageTime + quickest.origin,
  };
}

/**
 * Waits for save number `index` to reach the disk and gives its figures, the whole save from
 * its timer to the file written among them, in ms of the page's clock.
 */
async function awaitSave(driver, writes, clock, index) {
  const timer = await inPage(driver, "saveStarted", index);
  const written = clock.toPage(await writes.firstAfter(clock.fromPage(timer)));
  const figures = await inPage(driver, "finishSave", index);
  return { timer, written, ...figures, whole: written - timer };
}

async function round(driver, writes, clock) {
  const quiet = await inPage(driver, "quietBurst");
  const quietSave = await awaitSave(driver, writes, clock, quiet.index);
  await sleep(100);
  const during = await inPage(driver, "burstAsSaveStarts");
  const save = await awaitSave(driver, writes, clock, during.index);
  // The burst's own keystrokes are saved next.
  await awaitSave(driver, writes, clock, during.index + 1);
  await sleep(100);
  const keysDuringSave = during.keys.filter(
    (key) => key.end >= save.timer && key.due <= save.written,
  ).length;
  // Each keystroke as [due, start, end] in whole milliseconds from `origin`.
  const trace = (keys, origin) =>
    keys.map((key) =>
      [key.due, key.start, key.end].map((time) => Math.round(time - origin)),
    );
  return {
    quietSave,
    save,
    typing: { ...quiet.typing, ...during.typing, keysDuringSave },
    trace: {
      noSave: trace(quiet.keys, quiet.keys[0].due),
      duringSave: trace(during.keys, during.first.end),
      save: [save.timer, save.written].map((time) =>
        Math.round(time - during.first.end),
      ),
    },
  };
}

// The figures in the order they are printed; WebDriver does not keep the page's key order.
const SAVE_FIGURES = ["timerTask", "longestTask", "whole", "messages"];
const BRIDGE_FIGURES = [
  "serialise",
  "encodeMessage",
  "postMessage",
  "hostRoundTrip",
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
// Medians of the saves' figures, with those of the bridge's steps when every save had them.
function saveMedians(saves) {
  const bridges = saves.map((save) => save.bridge);
  return {
    ...pick(mediansOf(saves), SAVE_FIGURES),
    ...(bridges.every(Boolean) ? pick(mediansOf(bridges), BRIDGE_FIGURES) : {}),
  };
}

async function measure(size) {
  const measured = await withGeneratedSpace(
    size.bytes,
    async (driver, sandbox) => {
      await driver.manage().setTimeouts({ script: 300000 });
      await openBenchSpace(driver);
      await driver.sleep(SETTLE_MS);
      const installed = await driver.executeAsyncScript(
        INSTALL,
        BENCH_SPACE_FILE,
      );
      if (installed.error) throw new Error(`in the page: ${installed.error}`);
      const clock = await pageClock(driver);
      const writes = watchWrites(benchSpacePath(sandbox));
      try {
        const rounds = [];
        for (let index = 0; index < runs; index++) {
          rounds.push(await round(driver, writes, clock));
        }
        const { size: fileBytes } = await stat(benchSpacePath(sandbox));
        return { direct: installed.direct, rounds, fileBytes };
      } finally {
        writes.close();
      }
    },
  );
  const quietSaves = measured.rounds.map(
    (measuredRound) => measuredRound.quietSave,
  );
  const savesWhileTyping = measured.rounds.map(
    (measuredRound) => measuredRound.save,
  );
  const typing = measured.rounds.map((measuredRound) => measuredRound.typing);
  return {
    size: size.label,
    fileBytes: measured.fileBytes,
    save: saveMedians(quietSaves),
    saveWhileTyping: saveMedians(savesWhileTyping),
    direct: pick(mediansOf(measured.direct), DIRECT_FIGURES),
    worst: worstOf(typing, TYPING_FIGURES),
    medianKeysDuringSave: median(typing.map((sample) => sample.keysDuringSave)),
    samples: {
      quietSaves,
      savesWhileTyping,
      typing,
      direct: measured.direct,
      traces: measured.rounds.map((measuredRound) => measuredRound.trace),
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
    `${size.label} (file ${(result.fileBytes / KB).toFixed(0)} KB; ms): page's saves, medians of ${runs} with no typing: ` +
      `${format(result.save)}; while typing: ${format(result.saveWhileTyping)}; called ` +
      `directly, medians of ${result.samples.direct.length}: ${format(result.direct)}; ` +
      `typing, worst of ${runs} bursts: ${format(result.worst)} (keystrokes inside a save ` +
      `window, median ${result.medianKeysDuringSave})`,
  );
}
if (values.out) {
  await writeResults(values.out, results);
}

const bySize = Object.fromEntries(
  results.map((result) => [result.size, result]),
);
const oneMB = bySize["1 MB"];
const fiveMB = bySize["5 MB"];
const both = (key, digits = 0) =>
  `${oneMB.worst[key].toFixed(digits)} / ${fiveMB.worst[key].toFixed(digits)}`;
console.log(
  `autosave: whole save at 1 MB ${oneMB.save.whole.toFixed(0)} ms (target < ` +
    `${TARGETS.save1MB}), at 5 MB ${fiveMB.save.whole.toFixed(0)} ms (target < ` +
    `${TARGETS.save5MB}); main thread at 5 MB: the timer's task ` +
    `${fiveMB.save.timerTask.toFixed(1)} ms, longest task until written ` +
    `${fiveMB.save.longestTask.toFixed(1)} ms (target < ${TARGETS.mainThread5MB}); at 1 MB / ` +
    `5 MB, longest keystroke during saves ${both("duringSaveKeystroke", 1)} ms (target < ` +
    `${TARGETS.keystrokeDuringSave}; with no save ${both("noSaveKeystroke", 1)}), a keystroke ` +
    `due as a save starts waits ${both("duringSaveFirstKeyWait")} ms (with no save ` +
    `${both("noSaveFirstKeyWait")}), longest wait of a keystroke ${both("duringSaveKeyWait")} ` +
    `ms (with no save ${both("noSaveKeyWait")}), longest frame gap ` +
    `${both("duringSaveFrameGap")} ms (with no save ${both("noSaveFrameGap")})`,
);
// The fewest, as another call of the page's (its position record, say) may fall inside a save.
const fewestMessages = (result) =>
  Math.min(...result.samples.quietSaves.map((save) => save.messages));
console.log(
  `autosave: messages to the host per save (one round trip each) at ` +
    `${results.map((result) => result.size).join(" / ")}: ` +
    `${results.map(fewestMessages).join(" / ")}`,
);
