import { describe, expect, it } from "vitest";
import {
  CONTEXT_BLOCKS,
  MAX_SHOWN_BLOCKS,
  diffRows,
  wordChanges,
} from "./version-diff.js";

const same = (text) => ({ kind: "same", text });
const collapsed = (count) => ({ kind: "collapsed", count });
const changed = (...parts) => ({
  kind: "changed",
  parts: parts.map(([change, text]) => ({ change, text })),
});
const numbered = (count, prefix = "block") =>
  Array.from({ length: count }, (_, index) => `${prefix} ${index}`);

describe("wordChanges", () => {
  it.each([
    [
      "a word replaced",
      "the quick fox",
      "the slow fox",
      [
        [null, "the "],
        ["del", "quick"],
        ["ins", "slow"],
        [null, " fox"],
      ],
    ],
    [
      "a word added",
      "a b",
      "a b c",
      [
        [null, "a b "],
        ["ins", "c"],
      ],
    ],
    ["everything removed", "gone", "", [["del", "gone"]]],
  ])("%s", (_, before, after, parts) => {
    expect(wordChanges(before, after)).toEqual(
      parts.map(([change, text]) => ({ change, text })),
    );
  });

  it("shows two blocks with too little in common as one removed and the other added", () => {
    const before = numbered(600, "old").join(" ");
    const after = numbered(600, "new").join(" ");
    expect(wordChanges(before, after)).toEqual([
      { change: "del", text: before },
      { change: "ins", text: after },
    ]);
  });
});

describe("diffRows", () => {
  const ten = numbered(10);
  const withBlock = (blocks, index, text) =>
    blocks.map((block, at) => (at === index ? text : block));

  it.each([
    ["the same blocks", ten, ten, []],
    ["both empty", [], [], []],
    [
      "one block changed in the middle, far from both ends",
      ten,
      withBlock(ten, 5, "block five"),
      [
        collapsed(3),
        same("block 3"),
        same("block 4"),
        changed([null, "block "], ["del", "5"], ["ins", "five"]),
        same("block 6"),
        same("block 7"),
        collapsed(2),
      ],
    ],
    [
      "the first block changed",
      ten,
      withBlock(ten, 0, "block zero"),
      [
        changed([null, "block "], ["del", "0"], ["ins", "zero"]),
        same("block 1"),
        same("block 2"),
        collapsed(7),
      ],
    ],
    [
      "a block added at the end",
      ten,
      [...ten, "new"],
      [collapsed(8), same("block 8"), same("block 9"), changed(["ins", "new"])],
    ],
    [
      "a block removed, an empty one added",
      ["a", "b", "c"],
      ["a", "c", ""],
      [same("a"), changed(["del", "b"]), same("c"), changed(["ins", ""])],
    ],
    [
      "two changes with a short unchanged run between them, shown whole",
      ten,
      withBlock(withBlock(ten, 2, "x"), 7, "y"),
      [
        same("block 0"),
        same("block 1"),
        changed(["del", "block 2"], ["ins", "x"]),
        ...["block 3", "block 4", "block 5", "block 6"].map(same),
        changed(["del", "block 7"], ["ins", "y"]),
        same("block 8"),
        same("block 9"),
      ],
    ],
    [
      "two changes with a long unchanged run between them, collapsed",
      numbered(20),
      withBlock(withBlock(numbered(20), 1, "x"), 18, "y"),
      [
        same("block 0"),
        changed(["del", "block 1"], ["ins", "x"]),
        same("block 2"),
        same("block 3"),
        collapsed(12),
        same("block 16"),
        same("block 17"),
        changed(["del", "block 18"], ["ins", "y"]),
        same("block 19"),
      ],
    ],
    [
      "one unchanged block more than the context, shown rather than counted",
      numbered(2 * CONTEXT_BLOCKS + 3),
      withBlock(
        withBlock(numbered(2 * CONTEXT_BLOCKS + 3), 0, "x"),
        2 * CONTEXT_BLOCKS + 2,
        "y",
      ),
      [
        changed(["del", "block 0"], ["ins", "x"]),
        ...numbered(2 * CONTEXT_BLOCKS + 1)
          .map((_, index) => `block ${index + 1}`)
          .map(same),
        changed(["del", `block ${2 * CONTEXT_BLOCKS + 2}`], ["ins", "y"]),
      ],
    ],
    [
      "blocks replaced by more blocks, paired in order",
      ["keep", "one old", "two old"],
      ["keep", "one new", "two new", "three"],
      [
        same("keep"),
        changed([null, "one "], ["del", "old"], ["ins", "new"]),
        changed([null, "two "], ["del", "old"], ["ins", "new"]),
        changed(["ins", "three"]),
      ],
    ],
  ])("%s", (_, before, after, rows) => {
    expect(diffRows(before, after)).toEqual(rows);
  });

  it("keeps a 1 MB pair with one changed block at block level", () => {
    const line = "lorem ipsum dolor sit amet consectetur ".repeat(3);
    const before = Array.from(
      { length: 10000 },
      (_, index) => `${index} ${line}`,
    );
    expect(before.join("").length).toBeGreaterThan(1024 * 1024);
    const after = withBlock(before, 5000, `5000 ${line}changed`);
    expect(diffRows(before, after)).toEqual([
      collapsed(4998),
      same(before[4998]),
      same(before[4999]),
      changed([null, before[5000]], ["ins", "changed"]),
      same(before[5001]),
      same(before[5002]),
      collapsed(4997),
    ]);
  });

  it("counts the changed blocks past those it shows", () => {
    const before = numbered(MAX_SHOWN_BLOCKS + 50, "old");
    const after = numbered(MAX_SHOWN_BLOCKS + 50, "new");
    const rows = diffRows(before, after);
    expect(rows).toHaveLength(MAX_SHOWN_BLOCKS + 1);
    expect(rows.at(-1)).toEqual({ kind: "more", count: 50 });
  });
});
