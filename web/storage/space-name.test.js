import { describe, expect, it } from "vitest";
import { isValidSpaceName } from "./space-name.js";

describe("isValidSpaceName", () => {
  it.each([
    ["plain word", "Notes"],
    ["blanks inside", "My notes 2025"],
    ["leading blank", " Notes"],
    ["no-break space before text", "\u00A0Notes"],
    ["no-break space at the end", "Notes\u00A0"],
    ["non-ASCII letters", "Überblick für Ärzte"],
    ["emoji", "Welcome 🎉"],
    ["percent and plus", "100% a+b"],
    ["brackets, hash and ampersand", "[draft] #1 & (old)"],
    ["apostrophe and quotes other than the double quote", "it's ‘fine’"],
    ["device name with 0", "COM0"],
    ["device name with 10", "LPT10"],
    ["longer word starting with a device name", "CONSOLE"],
    ["device name with more after a blank", "CON 1"],
    ["device name behind a blank", " CON"],
    ["very long name", "x".repeat(1000)],
    ["U+007F is not a refused control", "a\u007Fb"],
  ])("accepts %s: %j", (_, name) => {
    expect(isValidSpaceName(name)).toBe(true);
  });

  it.each([
    ["empty", ""],
    ["one blank", " "],
    ["blanks", "   "],
    ["tab", "\t"],
    ["line breaks", "\r\n"],
    ["no-break space", "\u00A0"],
    ["next line", "\u0085"],
    ["ogham space", "\u1680"],
    ["en quad to hair space", "\u2000\u2005\u200A"],
    ["line and paragraph separators", "\u2028\u2029"],
    ["narrow no-break space", "\u202F"],
    ["medium mathematical space", "\u205F"],
    ["ideographic space", "\u3000"],
    ["byte-order mark", "\uFEFF"],
    ["mixed white space", " \u00A0\uFEFF\u3000\t"],
    ["less-than", "a<b"],
    ["greater-than", "a>b"],
    ["colon", "C:notes"],
    ["double quote", 'say "hi"'],
    ["slash", "a/b"],
    ["backslash", "a\\b"],
    ["pipe", "a|b"],
    ["question mark", "why?"],
    ["asterisk", "a*"],
    ["NUL character", "a\u0000b"],
    ["unit separator", "a\u001Fb"],
    ["tab inside text", "a\tb"],
    ["line break inside text", "a\nb"],
    ["trailing blank", "Notes "],
    ["leading and trailing blank", " Notes "],
    ["full stop inside", "a.b"],
    ["full stop at the end", "Notes."],
    ["full stop at the start", ".hidden"],
    ["a .json inside", "a.json"],
    ["lower-case device name", "con"],
    ["mixed-case device name", "Lpt9"],
    ["NUL", "nul"],
    ["PRN", "PRN"],
    ["AUX", "aUx"],
    ["COM1", "com1"],
    ["COM9", "COM9"],
    ["LPT1", "lpt1"],
  ])("refuses %s: %j", (_, name) => {
    expect(isValidSpaceName(name)).toBe(false);
  });
});
