import { describe, expect, it } from "vitest";
import { readSpaceName, spaceUrl } from "./space-url.js";

const spaceName = (search) =>
  readSpaceName(new URL(`vellumar://app/spaces/open${search}`));

describe("readSpaceName", () => {
  it.each([
    ["plain name", "?path=Notes", "Notes"],
    ["encoded blanks", "?path=My%20notes%20here", "My notes here"],
    ["plus sign kept as it is", "?path=a+b", "a+b"],
    ["encoded plus sign", "?path=a%2Bb", "a+b"],
    ["encoded percent decoded once", "?path=100%2525", "100%25"],
    ["percent followed by a blank", "?path=%25%20", "% "],
    ["percent sign before an escape is malformed", "?path=%%20", ""],
    ["emoji", "?path=Welcome%20%F0%9F%8E%89", "Welcome 🎉"],
    ["encoded slash and ampersand", "?path=a%2Fb%26c", "a/b&c"],
    ["no query", "", ""],
    ["other parameter only", "?name=Notes", ""],
    ["parameter named with the same start", "?paths=Notes", ""],
    ["parameter without value", "?path", ""],
    ["empty value", "?path=", ""],
    ["other parameters before", "?x=1&y=2&path=Notes", "Notes"],
    ["other parameters after", "?path=Notes&x=1", "Notes"],
    ["first of repeated parameters", "?path=One&path=Two", "One"],
    ["equals sign inside the value", "?path=a=b", "a=b"],
    ["malformed escape", "?path=%E0%A4%A", ""],
    ["lone percent sign", "?path=50%", ""],
    ["fragment not part of the name", "?path=Notes#top", "Notes"],
  ])("%s: %s", (_, search, expected) => {
    expect(spaceName(search)).toBe(expected);
  });
});

describe("spaceUrl", () => {
  it("encodes the name as one URI component", () => {
    expect(spaceUrl("a b/c?d&e+f%g#h")).toBe(
      "/spaces/open?path=a%20b%2Fc%3Fd%26e%2Bf%25g%23h",
    );
  });

  it.each([
    "Notes",
    "My notes",
    "a+b",
    "100%",
    "%20",
    "% ",
    "50%2B",
    "Welcome 🎉",
    "a&path=b",
    "x#y?z",
    "(draft) it's *done*!",
  ])("round trip of %j", (name) => {
    const url = new URL(spaceUrl(name), "vellumar://app/");
    expect(url.pathname).toBe("/spaces/open");
    expect(readSpaceName(url)).toBe(name);
  });
});
