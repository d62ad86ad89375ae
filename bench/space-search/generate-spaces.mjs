// Generates space files of about 10 KB each: headings, paragraphs, lists and tasks of words drawn
// from a made-up vocabulary with the skewed frequencies of natural text (a few words in nearly
// every space, most words in few). The same seed gives the same spaces.
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";

const VOCABULARY_SIZE = 20000;
// Letters weighted roughly as in English text, so that words share their common letter runs.
const LETTERS =
  "eeeeeeeeeeeettttttttaaaaaaaaooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrddddllllcccuuummwwffggyyppbbvk";

/** A small seeded random number generator (mulberry32), giving numbers in [0, 1). */
function randomFrom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The made-up words, most frequent first: short ones are the common ones, as in speech. */
export function vocabulary() {
  const random = randomFrom(1);
  const words = new Set();
  while (words.size < VOCABULARY_SIZE) {
    const length =
      2 + Math.floor(Math.log10(words.size + 1)) + Math.floor(random() * 5);
    let word = "";
    for (let i = 0; i < length; i++) {
      word += LETTERS[Math.floor(random() * LETTERS.length)];
    }
    words.add(word);
  }
  return [...words];
}

/** Draws word ranks with a frequency that falls as 1 / rank (Zipf's law). */
function wordDrawer(random, words) {
  const cumulative = [];
  let total = 0;
  for (let rank = 1; rank <= words.length; rank++) {
    total += 1 / rank;
    cumulative.push(total);
  }
  return () => {
    const target = random() * total;
    let low = 0;
    let high = cumulative.length - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (cumulative[middle] < target) low = middle + 1;
      else high = middle;
    }
    return words[low];
  };
}

const text = (value) => ({ type: "text", text: value });
const paragraph = (value) => ({
  type: "paragraph",
  attrs: { textAlign: null },
  content: [text(value)],
});

function sentence(random, drawWord) {
  const count = 6 + Math.floor(random() * 10);
  const words = Array.from({ length: count }, drawWord);
  words[0] = words[0][0].toUpperCase() + words[0].slice(1);
  return `${words.join(" ")}.`;
}

function block(random, drawWord) {
  const kind = random();
  const line = () => sentence(random, drawWord);
  if (kind < 0.1) {
    return {
      type: "heading",
      attrs: { textAlign: null, level: 2 },
      content: [text(drawWord())],
    };
  }
  if (kind < 0.25) {
    return {
      type: "bulletList",
      attrs: { tight: true },
      content: [line(), line(), line()].map((value) => ({
        type: "listItem",
        content: [paragraph(value)],
      })),
    };
  }
  if (kind < 0.3) {
    return {
      type: "taskList",
      content: [true, false].map((checked) => ({
        type: "taskItem",
        attrs: { checked },
        content: [paragraph(line())],
      })),
    };
  }
  return paragraph(`${line()} ${line()} ${line()}`);
}

/** The Document JSON of one space of about `bytes` bytes. */
function spaceText(random, drawWord, bytes) {
  const content = [];
  let size = 0;
  while (size < bytes) {
    const next = block(random, drawWord);
    size += JSON.stringify(next).length + 1;
    content.push(next);
  }
  return JSON.stringify({ type: "doc", content });
}

/**
 * Writes `count` spaces of about `bytes` bytes into `folder` as "Space <n>.json".
 * @param {{ folder: string, count: number, bytes?: number, seed?: number }} options
 */
export async function generateSpaces({
  folder,
  count,
  bytes = 10240,
  seed = 7,
}) {
  await mkdir(folder, { recursive: true });
  const random = randomFrom(seed);
  const drawWord = wordDrawer(random, vocabulary());
  for (let index = 0; index < count; index++) {
    const file = path.join(folder, `Space ${index + 1}.json`);
    await writeFile(file, spaceText(random, drawWord, bytes));
  }
}
