import { describe, expect, test } from "vitest";
import { findMatches, foldCase } from "./match-finder.js";
import {
  bold,
  BREAK,
  doc,
  paragraph,
  paragraphs,
} from "$testing/search-fixture.js";

const ranges = (matches) => matches.map(({ from, to }) => [from, to]);

describe("the match finder", () => {
  test.each([
    {
      name: "overlapping occurrences are all found",
      document: paragraphs("aaaa"),
      query: "aa",
      expected: [
        [1, 3],
        [2, 4],
        [3, 5],
      ],
    },
    {
      name: "an upper-case query finds lower-case and mixed-case text",
      document: paragraphs("Tea tea TEA tEa"),
      query: "TEA",
      expected: [
        [1, 4],
        [5, 8],
        [9, 12],
        [13, 16],
      ],
    },
    {
      name: "a lower-case query finds upper-case text",
      document: paragraphs("ABC"),
      query: "b",
      expected: [[2, 3]],
    },
    {
      name: "a query of blanks finds nothing",
      document: paragraphs("a  b"),
      query: "  ",
      expected: [],
    },
    {
      name: "the empty query finds nothing",
      document: paragraphs("abc"),
      query: "",
      expected: [],
    },
    {
      name: "a leading blank is searched too",
      document: paragraphs("ab b"),
      query: " b",
      expected: [[3, 5]],
    },
    {
      name: "the end of one paragraph and the start of the next run together",
      document: paragraphs("a sea", "rch"),
      query: "search",
      expected: [[3, 11]],
    },
    {
      name: "an empty paragraph in between adds nothing",
      document: paragraphs("ab", "", "cd"),
      query: "bc",
      expected: [[2, 8]],
    },
    {
      name: "text on both sides of a hard break runs together",
      document: doc(paragraph("ab", BREAK, "cd")),
      query: "bc",
      expected: [[2, 5]],
    },
    {
      name: "text split by marks is one run",
      document: doc(paragraph("a", bold("bc"), "d")),
      query: "abcd",
      expected: [[1, 5]],
    },
    {
      name: "no occurrence gives no match",
      document: paragraphs("abc"),
      query: "x",
      expected: [],
    },
  ])("$name", ({ document, query, expected }) => {
    expect(ranges(findMatches(document, query))).toEqual(expected);
  });

  test("positions stay right after a character whose lower case is longer", () => {
    expect(ranges(findMatches(paragraphs("İx İx"), "x"))).toEqual([
      [2, 3],
      [5, 6],
    ]);
  });

  test("every form of sigma finds the others", () => {
    expect(ranges(findMatches(paragraphs("ΟΔΟΣ οδος"), "οδοσ"))).toEqual([
      [1, 5],
      [6, 10],
    ]);
  });
});

describe("case folding", () => {
  test.each([
    ["MiXeD", "mixed"],
    ["İi", "İi"],
    ["ΣΑΣ σας", "σασ σασ"],
    ["𐐀x", "𐐨x"],
  ])("%s folds to %s, keeping its length", (text, folded) => {
    expect(foldCase(text)).toBe(folded);
    expect(foldCase(text)).toHaveLength(text.length);
  });
});
