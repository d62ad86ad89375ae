import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

// The script the host adds to every page, run here against a recording channel.
const PAGE_SCRIPT = readFileSync(
  new URL("../../src/bridge/page_script.js", import.meta.url),
  "utf8",
);

/**
 * Runs the page script in a window of its own whose host channel hands each
 * posted message to `answer` and records it in `messages`.
 * @param {(message: string[]) => Promise<unknown>} answer
 */
function pageWithChannel(answer) {
  const messages = [];
  const window = {
    webkit: {
      messageHandlers: {
        host: {
          postMessage(message) {
            messages.push(message);
            return answer(message);
          },
        },
      },
    },
    addEventListener() {},
  };
  new Function("window", PAGE_SCRIPT)(window);
  return { invoke: window.vellumarHost.invoke, messages };
}

/** The calls of a message as the host reads them: each text put back in its argument. */
function callsOf(message) {
  return JSON.parse(message[0]).map(({ op, args, texts = {} }) => {
    const all = { ...args };
    for (const [name, { index, length }] of Object.entries(texts)) {
      expect(message[index]).toHaveLength(length);
      all[name] = message[index];
    }
    return { op, args: all };
  });
}

/** Answers every call of a message with its arguments, sent back as the host sends values. */
async function echo(message) {
  const texts = [];
  const header = callsOf(message).map(({ args }) => {
    const value = args.contents ?? null;
    if (typeof value === "string" && value.length >= 1024) {
      return { text: texts.push(value) };
    }
    return { value };
  });
  return [JSON.stringify(header), ...texts];
}

const long = (text) => text.padEnd(2000, "·");

describe("the page script's messages", () => {
  it.each([
    ["a short text", "short", false],
    ["a text one character short of long", "x".repeat(1023), false],
    ["a text just long enough", "x".repeat(1024), true],
    [
      "quotes, backslashes, NUL and line breaks",
      long('"quoted" \\ back\0slash\n'),
      true,
    ],
    ["astral characters", long("Welcome 🎉 "), true],
    ["an unpaired surrogate", long("cut \ud800 here"), true],
  ])("%s travels beside the header: %s", async (_, contents, beside) => {
    const page = pageWithChannel(echo);
    await expect(
      page.invoke("write_text_file", { path: "a.json", contents }),
    ).resolves.toBe(contents);
    const [message] = page.messages;
    const [call] = JSON.parse(message[0]);
    expect(call.args).toEqual(
      beside ? { path: "a.json" } : { path: "a.json", contents },
    );
    expect(call.texts).toEqual(
      beside ? { contents: { index: 1, length: contents.length } } : undefined,
    );
    expect(message.slice(1)).toEqual(beside ? [contents] : []);
  });

  it("sends the calls of one task together, each naming its own texts", async () => {
    const page = pageWithChannel(echo);
    const first = long("first");
    const second = long("second");
    const answers = Promise.all([
      page.invoke("write_text_file", { path: "a.json", contents: first }),
      page.invoke("exists", { path: "a.json" }),
      page.invoke("write_text_file", { path: "b.json", contents: second }),
    ]);
    await expect(answers).resolves.toEqual([first, null, second]);
    expect(page.messages).toHaveLength(1);
    expect(callsOf(page.messages[0])).toEqual([
      { op: "write_text_file", args: { path: "a.json", contents: first } },
      { op: "exists", args: { path: "a.json" } },
      { op: "write_text_file", args: { path: "b.json", contents: second } },
    ]);
  });

  it("keeps arguments that are not an object as they are", async () => {
    const page = pageWithChannel(async () => ['[{"error":"refused"}]']);
    await expect(page.invoke("exists", null)).rejects.toThrow("refused");
    expect(JSON.parse(page.messages[0][0])).toEqual([
      { op: "exists", args: null },
    ]);
  });
});

describe("the page script's answers", () => {
  it("settles each call from its entry: a value, a text beside, an error", async () => {
    const text = long("read back");
    const page = pageWithChannel(async () => [
      JSON.stringify([{ value: { size: 3 } }, { text: 2 }, { error: "no" }]),
      "unused",
      text,
    ]);
    const outcomes = await Promise.allSettled([
      page.invoke("stat", { path: "a" }),
      page.invoke("read_text_file", { path: "a" }),
      page.invoke("remove", { path: "a" }),
    ]);
    expect(outcomes).toEqual([
      { status: "fulfilled", value: { size: 3 } },
      { status: "fulfilled", value: text },
      { status: "rejected", reason: new Error("no") },
    ]);
  });

  it("rejects every call of a message the host refused", async () => {
    const page = pageWithChannel(() =>
      Promise.reject(new Error("invalid message: not a list of texts")),
    );
    const outcomes = await Promise.allSettled([
      page.invoke("exists", { path: "a" }),
      page.invoke("exists", { path: "b" }),
    ]);
    const rejections = /** @type {PromiseRejectedResult[]} */ (outcomes);
    expect(rejections.map((outcome) => outcome.reason?.message)).toEqual([
      "invalid message: not a list of texts",
      "invalid message: not a list of texts",
    ]);
  });
});
