// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from "vitest";
import { readSearch } from "./in-space-search.js";
import {
  ALL_DECORATIONS_LIMIT,
  decorationsToPaint,
} from "./visible-decorations.js";
import { visibleRangeKey } from "./visible-range.js";
import {
  bulletList,
  createSearchEditor,
  doc,
  painted,
  paragraph,
  paragraphs,
  quote,
} from "$testing/search-fixture.js";

let editor;
afterEach(() => editor?.destroy());

const twoMatches = (count) =>
  Array.from({ length: count }, () => paragraph("ab ab"));

// 1104 matches of "ab": two in each plain paragraph, then (matches 600 to 603) one in a quote,
// two in a list and one across the end of one paragraph and the start of the next.
const LARGE = doc(
  ...twoMatches(300),
  quote(paragraph("ab in a quote")),
  bulletList([paragraph("ab")], [paragraph("ab")]),
  paragraph("ends with a"),
  paragraph("b starts this"),
  ...twoMatches(250),
);

function searchLarge(index) {
  editor = createSearchEditor(LARGE);
  editor.commands.setSearch("ab", index);
  const search = readSearch(editor.state);
  expect(search.matches.length).toBeGreaterThan(ALL_DECORATIONS_LIMIT);
  return search;
}

describe("the decorations handed to the view", () => {
  test.each([
    {
      name: "a range at the start holding the active match",
      range: (m) => ({ from: 0, to: m.at(10).to }),
      index: 3,
    },
    {
      name: "a range starting inside a block, the active match far below",
      range: (m) => ({ from: m.at(101).from, to: m.at(150).to }),
      index: 1103,
    },
    {
      name: "a range over the quote, the list and the match across two blocks",
      range: (m) => ({ from: m.at(598).from, to: m.at(606).to }),
      index: 0,
    },
    {
      name: "a range ending inside a match",
      range: (m) => ({ from: m.at(15).from, to: m.at(20).from + 1 }),
      index: 700,
    },
    {
      name: "an empty range",
      range: (m) => ({ from: m.at(500).from, to: m.at(500).from }),
      index: 602,
    },
  ])("$name: those covering it and the active one", ({ range, index }) => {
    const search = searchLarge(index);
    const { from, to } = range(search.matches);
    const active = search.matches.at(index);
    const expected = painted(search.decorations).filter(
      ([start, end]) => (end > from && start < to) || start === active.from,
    );
    expect(expected).toContainEqual([
      active.from,
      active.to,
      "search-match-active",
    ]);
    expect(painted(decorationsToPaint(search, { from, to }))).toEqual(expected);
  });

  test("few matches are all handed over, whatever the range", () => {
    editor = createSearchEditor(paragraphs("ab ab", "ab", "x ab"));
    editor.commands.setSearch("ab", 2);
    const search = readSearch(editor.state);
    expect(decorationsToPaint(search, { from: 0, to: 3 })).toBe(
      search.decorations,
    );
  });

  test("without a known range all matches are handed over", () => {
    const search = searchLarge(0);
    expect(decorationsToPaint(search, null)).toBe(search.decorations);
  });

  test("the view paints the matches of the range, which moves with edits", () => {
    const search = searchLarge(0);
    const range = {
      from: search.matches.at(100).from,
      to: search.matches.at(119).to,
    };
    editor.view.dispatch(editor.state.tr.setMeta(visibleRangeKey, range));
    const highlighted = () =>
      [
        ...editor.view.dom.querySelectorAll(
          ".search-match, .search-match-active",
        ),
      ].map((element) => [element.className, element.textContent]);
    const expected = [
      ["search-match-active", "ab"],
      ...Array.from({ length: 20 }, () => ["search-match", "ab"]),
    ];
    expect(highlighted()).toEqual(expected);

    editor.view.dispatch(editor.state.tr.insertText("new ab ", 1));
    expect(visibleRangeKey.getState(editor.state)).toEqual({
      from: range.from + 7,
      to: range.to + 7,
    });
    expect(highlighted()).toEqual(expected);
  });
});
