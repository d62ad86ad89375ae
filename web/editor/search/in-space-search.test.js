// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from "vitest";
import { TextSelection } from "@tiptap/pm/state";
import { readSearch } from "./in-space-search.js";
import { findMatches } from "./match-finder.js";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import {
  BREAK,
  bulletList,
  createSearchEditor,
  doc,
  painted,
  paragraph,
  paragraphs,
  quote,
  schema,
} from "$testing/search-fixture.js";

let editor;
afterEach(() => editor?.destroy());

const ranges = (matches) => [...matches].map(({ from, to }) => [from, to]);

/** What a search of the whole document would give for the editor's query and index. */
function searchedFromScratch(state, index) {
  const { query } = readSearch(state);
  const matches = findMatches(state.doc, query);
  const decorations = matches.map(({ from, to }, i) =>
    Decoration.inline(from, to, {
      class: i === index ? "search-match-active" : "search-match",
    }),
  );
  return {
    matches: ranges(matches),
    index,
    painted: painted(DecorationSet.create(state.doc, decorations)),
  };
}

function searchOf(state) {
  const search = readSearch(state);
  return {
    matches: ranges(search.matches),
    index: search.index,
    painted: painted(search.decorations),
  };
}

const editTextAt = (pos, text) =>
  editor.view.dispatch(editor.state.tr.insertText(text, pos));

describe("the search commands", () => {
  test.each([
    { asked: 0, active: 0 },
    { asked: 4, active: 4 },
    { asked: 5, active: 0 },
    { asked: 7, active: 2 },
    { asked: -1, active: 4 },
    { asked: -6, active: 4 },
  ])(
    "setSearch with index $asked of 5 matches makes match $active active",
    ({ asked, active }) => {
      editor = createSearchEditor(paragraphs("a.a.a", "a.A"));
      editor.commands.setSearch("a", asked);
      const search = searchOf(editor.state);
      expect(search).toEqual(searchedFromScratch(editor.state, active));
      expect(
        search.painted.filter(([, , name]) => name === "search-match-active"),
      ).toEqual([[...search.matches[active], "search-match-active"]]);
    },
  );

  test("setSearch without matches sets index 0 and paints nothing", () => {
    editor = createSearchEditor(paragraphs("abc"));
    editor.commands.setSearch("x", 3);
    expect(readSearch(editor.state)).toMatchObject({ query: "x", index: 0 });
    expect(readSearch(editor.state).matches).toHaveLength(0);
    expect(painted(readSearch(editor.state).decorations)).toEqual([]);
  });

  test("setSearch keeps the query as typed and leaves the document alone", () => {
    editor = createSearchEditor(paragraphs("one two"));
    const before = editor.state.doc;
    let updates = 0;
    editor.on("update", () => (updates += 1));
    editor.commands.setSearch(" two ", 0);
    editor.commands.setSearch(" two", 0);
    expect(readSearch(editor.state).query).toBe(" two");
    expect(ranges(readSearch(editor.state).matches)).toEqual([[4, 8]]);
    expect(editor.state.doc).toBe(before);
    expect(updates).toBe(0);
    expect(editor.can().undo()).toBe(false);
  });

  test("clearSearch empties the search and removes the highlights", () => {
    editor = createSearchEditor(paragraphs("aa aa"));
    editor.commands.setSearch("a", 1);
    expect(editor.view.dom.querySelectorAll(".search-match")).toHaveLength(3);
    expect(
      editor.view.dom.querySelector(".search-match-active").textContent,
    ).toBe("a");
    editor.commands.clearSearch();
    expect(readSearch(editor.state)).toMatchObject({ query: "", index: 0 });
    expect(readSearch(editor.state).matches).toHaveLength(0);
    expect(
      editor.view.dom.querySelector(".search-match, .search-match-active"),
    ).toBeNull();
  });

  test("stepping moves the active highlight", () => {
    editor = createSearchEditor(paragraphs("xa ya za"));
    editor.commands.setSearch("A", 0);
    editor.commands.setSearch("A", 2);
    const highlighted = editor.view.dom.querySelectorAll(
      ".search-match, .search-match-active",
    );
    expect([...highlighted].map((element) => element.className)).toEqual([
      "search-match",
      "search-match",
      "search-match-active",
    ]);
    expect(searchOf(editor.state)).toEqual(
      searchedFromScratch(editor.state, 2),
    );
  });
});

describe("the search state across edits", () => {
  test.each([
    {
      name: "typing a new match keeps the active index",
      pos: 1,
      text: "ab",
      index: 2,
    },
    {
      name: "an edit elsewhere keeps the active index",
      pos: 4,
      text: "x",
      index: 2,
    },
  ])("$name", ({ pos, text, index }) => {
    editor = createSearchEditor(paragraphs("ab ab ab"));
    editor.commands.setSearch("ab", 2);
    editTextAt(pos, text);
    expect(searchOf(editor.state)).toEqual(
      searchedFromScratch(editor.state, index),
    );
  });

  test("removing matches clamps the active index to the last match", () => {
    editor = createSearchEditor(paragraphs("ab ab ab"));
    editor.commands.setSearch("ab", 2);
    editor.view.dispatch(editor.state.tr.delete(4, 9));
    expect(searchOf(editor.state)).toEqual(
      searchedFromScratch(editor.state, 0),
    );
    editor.view.dispatch(editor.state.tr.delete(1, 3));
    expect(searchOf(editor.state)).toEqual(
      searchedFromScratch(editor.state, 0),
    );
    expect(readSearch(editor.state).matches).toHaveLength(0);
  });

  test("a selection change leaves the search as it is", () => {
    editor = createSearchEditor(paragraphs("ab ab"));
    editor.commands.setSearch("ab", 1);
    const before = readSearch(editor.state);
    editor.view.dispatch(
      editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 3)),
    );
    expect(readSearch(editor.state)).toBe(before);
  });

  test("edits without a query find nothing", () => {
    editor = createSearchEditor(paragraphs("ab"));
    editTextAt(1, "ab");
    expect(searchOf(editor.state)).toEqual({
      matches: [],
      index: 0,
      painted: [],
    });
  });
});

/** A small deterministic random source (mulberry32). */
function randomSource(seed) {
  let state = seed;
  const next = () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    below: (n) => Math.floor(next() * n),
    pick: (items) => items[Math.floor(next() * items.length)],
  };
}

const LETTERS = ["a", "A", "b", " ", "ab", "ba a", "Ab"];

/** Random edits in one transaction: one to three steps of typing, deleting, splitting, marking. */
function randomEdit(tr, random) {
  const steps = 1 + random.below(3);
  for (let i = 0; i < steps; i += 1) {
    const size = tr.doc.content.size;
    const pos = random.below(size + 1);
    const $pos = tr.doc.resolve(pos);
    const end = Math.min(size, pos + random.below(12));
    switch (random.below(6)) {
      case 0:
        if ($pos.parent.isTextblock) tr.insertText(random.pick(LETTERS), pos);
        break;
      case 1:
        tr.delete(pos, end);
        break;
      case 2:
        if ($pos.parent.isTextblock && $pos.depth > 0) tr.split(pos);
        break;
      case 3:
        if ($pos.parent.isTextblock)
          tr.insert(pos, schema.nodes.hardBreak.create());
        break;
      case 4:
        tr.addMark(pos, end, schema.marks.bold.create());
        break;
      default:
        if ($pos.parent.isTextblock)
          tr.replaceWith(pos, end, schema.text(random.pick(LETTERS)));
    }
  }
  return tr;
}

describe("following edits gives the same result as searching the whole document", () => {
  const sample = [
    paragraph("ab aAb", BREAK, "ba"),
    paragraph("a"),
    paragraph(""),
    paragraph("b ab ", BREAK, BREAK, "aab"),
    paragraph("AAAA bab"),
    quote(paragraph("ab a"), paragraph("Ba")),
    bulletList(paragraph("a b"), paragraph("ab")),
  ];
  const documents = {
    short: () => doc(...sample),
    // Long enough for the matches of one letter to fill several chunks.
    long: () => doc(...Array.from({ length: 90 }, () => sample).flat()),
  };

  test.each([
    ["short", "a"],
    ["short", "ab"],
    ["short", "AA"],
    ["short", "b a"],
    ["short", "aab b"],
    ["short", " "],
    ["long", "a"],
    ["long", "ba"],
  ])(
    "in the %s document for the query %j",
    (length, query) => {
      for (const seed of [1, 2, 3]) {
        const random = randomSource(seed * 7919 + query.length);
        editor = createSearchEditor(documents[length]());
        editor.commands.setSearch(query, random.below(8));
        for (let round = 0; round < 40; round += 1) {
          const { index: before } = readSearch(editor.state);
          if (random.below(5) === 0) {
            const asked = random.below(10) - 5;
            editor.commands.setSearch(query, asked);
            const count = readSearch(editor.state).matches.length;
            const expected = count > 0 ? ((asked % count) + count) % count : 0;
            expect(searchOf(editor.state)).toEqual(
              searchedFromScratch(editor.state, expected),
            );
            continue;
          }
          editor.view.dispatch(randomEdit(editor.state.tr, random));
          const count = findMatches(editor.state.doc, query).length;
          const index = Math.min(before, Math.max(0, count - 1));
          expect(
            searchOf(editor.state),
            `seed ${seed}, round ${round}`,
          ).toEqual(searchedFromScratch(editor.state, index));
        }
        editor.destroy();
        editor = undefined;
      }
    },
    60000,
  );
});
