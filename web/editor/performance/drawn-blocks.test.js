import { describe, expect, test } from "vitest";
import { Schema } from "@tiptap/pm/model";
import { blockDecorations, drawnBlocks } from "./drawn-blocks.js";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*" },
    text: {},
  },
});

// Five blocks of four positions each: block i runs from 4i to 4i + 4; the document ends at 20.
const FIVE_BLOCKS = schema.node(
  "doc",
  null,
  Array.from({ length: 5 }, () =>
    schema.node("paragraph", null, schema.text("ab")),
  ),
);

const indexesOf = (blocks) => blocks.map(({ start }) => start / 4);

describe("the blocks drawn for a range and pinned points", () => {
  test.each([
    ["a range over two blocks", { from: 4, to: 12 }, [], [1, 2]],
    ["a range inside one block", { from: 5, to: 6 }, [], [1]],
    ["an empty range inside a block", { from: 6, to: 6 }, [], [1]],
    ["an empty range between two blocks", { from: 8, to: 8 }, [], []],
    ["a point between two blocks", { from: 0, to: 0 }, [8], [1, 2]],
    ["the document's two ends", { from: 0, to: 0 }, [0, 20], [0, 4]],
    [
      "a range and points in any order, some twice",
      { from: 0, to: 4 },
      [18, 2, 18, 9],
      [0, 2, 4],
    ],
    [
      "a range reaching past the document",
      { from: -5, to: 100 },
      [],
      [0, 1, 2, 3, 4],
    ],
  ])("%s", (_, range, points, expected) => {
    const blocks = drawnBlocks(FIVE_BLOCKS, range, points);
    expect(indexesOf(blocks)).toEqual(expected);
    for (const { start, end } of blocks) expect(end - start).toBe(4);
  });
});

describe("the decorations of drawn blocks", () => {
  const SPEC = { drawn: true };

  test("each block has one node decoration with the spec, found by position", () => {
    const set = blockDecorations(
      [
        { start: 0, end: 4 },
        { start: 8, end: 12 },
      ],
      SPEC,
    );
    expect(
      set.find().map(({ from, to, spec }) => ({ from, to, spec })),
    ).toEqual([
      { from: 0, to: 4, spec: SPEC },
      { from: 8, to: 12, spec: SPEC },
    ]);
    expect(set.find(9, 10).map(({ from }) => from)).toEqual([8]);
  });

  test("no blocks give the empty set", () => {
    expect(blockDecorations([], SPEC).find()).toEqual([]);
  });
});
