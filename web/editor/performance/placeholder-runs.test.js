// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { layoutRect } from "../layout-rect.js";
import { PLACEHOLDER_CLASS, PlaceholderRuns } from "./placeholder-runs.js";

// A row of top-level elements written as "P10 P20 D": a placeholder of the given height, or a
// drawn block.
function elementOf(token, runs) {
  const element = document.createElement("div");
  if (token === "D") {
    runs.added(element);
    return element;
  }
  element.className = PLACEHOLDER_CLASS;
  runs.setHeight(element, Number(token.slice(1)));
  return element;
}

function build(row) {
  const runs = new PlaceholderRuns();
  const parent = document.createElement("div");
  document.body.append(parent);
  parent.append(...row.split(" ").map((token) => elementOf(token, runs)));
  runs.redraw();
  return {
    runs,
    parent,
    at: (index) => /** @type {HTMLElement} */ (parent.children[index]),
  };
}

function replace(fixture, index, token) {
  const old = fixture.at(index);
  fixture.runs.removing(old);
  old.replaceWith(elementOf(token, fixture.runs));
}

function remove(fixture, index) {
  const old = fixture.at(index);
  fixture.runs.removing(old);
  old.remove();
}

// What the page shows: "P<height with padding>" for a shown placeholder, "-" for a hidden one,
// "D" for a drawn block.
function shown(parent) {
  return [...parent.children]
    .map((element) => {
      if (!element.classList.contains(PLACEHOLDER_CLASS)) return "D";
      if (element.style.display === "none") return "-";
      const { height, paddingBottom } = element.style;
      return `P${parseFloat(height) + (parseFloat(paddingBottom) || 0)}`;
    })
    .join(" ");
}

afterEach(() => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe("runs of placeholders", () => {
  test.each([
    {
      name: "each run shows its first placeholder as tall as the run",
      row: "P10 P20 D P30 P40 P50",
      change: () => {},
      expected: "P30 - D P120 - -",
    },
    {
      name: "a single placeholder is shown as itself",
      row: "D P10 D",
      change: () => {},
      expected: "D P10 D",
    },
    {
      name: "two runs merge when the block between them becomes a placeholder",
      row: "P10 P20 D P30 P40",
      change: (fixture) => replace(fixture, 2, "P5"),
      expected: "P105 - - - -",
    },
    {
      name: "two runs merge when the block between them is deleted",
      row: "P10 D P30 P40",
      change: (fixture) => remove(fixture, 1),
      expected: "P80 - -",
    },
    {
      name: "a run splits when a block inside it is drawn",
      row: "P10 P20 P30 P40",
      change: (fixture) => replace(fixture, 2, "D"),
      expected: "P30 - D P40",
    },
    {
      name: "a run grows with a hidden placeholder whose block changed",
      row: "D P10 P20 P30",
      change: (fixture) => fixture.runs.setHeight(fixture.at(2), 70),
      expected: "D P110 - -",
    },
    {
      name: "a run's next placeholder is shown once its first is drawn",
      row: "P10 P20 P30 D",
      change: (fixture) => replace(fixture, 0, "D"),
      expected: "D P50 - D",
    },
    {
      name: "a run shrinks when its last placeholder is drawn",
      row: "D P10 P20 P30",
      change: (fixture) => replace(fixture, 3, "D"),
      expected: "D P30 - D",
    },
    {
      name: "a placeholder added at the end joins the run before it",
      row: "D P10 P20",
      change: (fixture) => fixture.parent.append(elementOf("P5", fixture.runs)),
      expected: "D P35 - -",
    },
  ])("$name", ({ row, change, expected }) => {
    const fixture = build(row);
    change(fixture);
    fixture.runs.redraw();
    expect(shown(fixture.parent)).toBe(expected);
  });

  test("a redraw leaves the runs no element was noted beside", () => {
    const fixture = build("P10 P20 D P30 P40");
    fixture.at(4).style.display = "";
    fixture.runs.setHeight(fixture.at(0), 15);
    fixture.runs.redraw();
    expect(shown(fixture.parent)).toBe("P35 - D P70 P40");
  });
});

describe("the place of a block in the page", () => {
  test("a hidden placeholder lies in its run's shown element, below the ones before it", () => {
    const fixture = build("D P10 P20 P30");
    vi.spyOn(fixture.at(1), "getBoundingClientRect").mockReturnValue(
      /** @type {DOMRect} */ ({ top: 100, bottom: 160, height: 60 }),
    );
    expect([1, 2, 3].map((index) => layoutRect(fixture.at(index)))).toEqual([
      { top: 100, bottom: 110, height: 10 },
      { top: 110, bottom: 130, height: 20 },
      { top: 130, bottom: 160, height: 30 },
    ]);
  });

  test("a drawn block is where the page has it", () => {
    const fixture = build("D P10");
    const rect = /** @type {DOMRect} */ ({ top: 5, bottom: 25, height: 20 });
    vi.spyOn(fixture.at(0), "getBoundingClientRect").mockReturnValue(rect);
    expect(layoutRect(fixture.at(0))).toEqual(rect);
  });
});
