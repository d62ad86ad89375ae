import { describe, expect, test } from "vitest";
import { shouldShowConsoleOutput } from "./console-noise.js";

const duplicateWarning =
  "[tiptap warn]: Duplicate extension names found: ['link', 'listItemBranchingDeleteKeymap', " +
  "'bulletList', 'listItem', 'listKeymap', 'orderedList']. This can lead to issues.";

describe("the page tests' console filter", () => {
  test.each([
    [
      "the editor's known duplicate-extension warning",
      `${duplicateWarning}\n`,
      false,
    ],
    [
      "a duplicate-extension warning naming other extensions",
      "[tiptap warn]: Duplicate extension names found: ['bold']. This can lead to issues.",
      true,
    ],
    [
      "the known warning twice in one piece of output",
      `${duplicateWarning}\n${duplicateWarning}\n`,
      false,
    ],
    [
      "the known warning beside another line",
      `${duplicateWarning}\nsomething went wrong\n`,
      true,
    ],
    [
      "the known warning inside a longer line",
      `Error: ${duplicateWarning}`,
      true,
    ],
    ["another warning", "[tiptap warn]: something else", true],
    ["a plain log line", "saved", true],
  ])("%s", (_, output, shown) => {
    expect(shouldShowConsoleOutput(output)).toBe(shown);
  });
});
