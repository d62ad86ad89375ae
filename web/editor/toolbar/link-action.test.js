// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { createTestEditor } from "$testing/test-editor.js";
import {
  INVALID_URL_ALERT,
  LINK_PROMPT,
  runLinkAction,
} from "./link-action.js";

let editor;

afterEach(() => editor?.destroy());

/** Dialogs that answer the prompt with `answer` and record what was shown. */
function fakeDialogs(answer) {
  const shown = [];
  return {
    shown,
    prompt: (message) => {
      shown.push(`prompt: ${message}`);
      return answer;
    },
    alert: (message) => shown.push(`alert: ${message}`),
  };
}

/** The link target over the first text of the document, or null. */
const linkedHref = () =>
  editor
    .getJSON()
    .content[0].content[0].marks?.find((mark) => mark.type === "link")?.attrs
    .href ?? null;

describe("the link action", () => {
  it.each([
    ["a bare host", "example.com", "https://example.com/"],
    [
      "blanks and upper case",
      "  HTTP://Example.COM/Page ",
      "http://example.com/Page",
    ],
    [
      "a mail address",
      "MAILTO:Someone@Example.com",
      "MAILTO:Someone@Example.com",
    ],
    ["a phone number", "tel:+15550100", "tel:+15550100"],
  ])("links the selection to %s", (_, answer, href) => {
    editor = createTestEditor("<p>text</p>");
    editor.commands.setTextSelection({ from: 1, to: 5 });
    const dialogs = fakeDialogs(answer);
    runLinkAction(editor, false, dialogs);
    expect(dialogs.shown).toEqual([`prompt: ${LINK_PROMPT}`]);
    expect(linkedHref()).toBe(href);
  });

  it.each([
    ["a cancelled prompt", null, []],
    ["an empty answer", "", []],
    ["blanks only", "   ", [`alert: ${INVALID_URL_ALERT}`]],
    ["an ftp address", "ftp://example.com", [`alert: ${INVALID_URL_ALERT}`]],
    ["a data address", "data:text/plain,x", [`alert: ${INVALID_URL_ALERT}`]],
    ["a host and port", "localhost:3000", [`alert: ${INVALID_URL_ALERT}`]],
  ])("leaves the document alone after %s", (_, answer, messages) => {
    editor = createTestEditor("<p>text</p>");
    editor.commands.setTextSelection({ from: 1, to: 5 });
    const before = editor.getJSON();
    const dialogs = fakeDialogs(answer);
    runLinkAction(editor, false, dialogs);
    expect(dialogs.shown).toEqual([`prompt: ${LINK_PROMPT}`, ...messages]);
    expect(editor.getJSON()).toEqual(before);
  });

  it("removes the whole link around the caret without asking", () => {
    editor = createTestEditor(
      '<p><a href="https://example.com/">text</a> after</p>',
      3,
    );
    const dialogs = fakeDialogs("ignored.com");
    runLinkAction(editor, true, dialogs);
    expect(dialogs.shown).toEqual([]);
    expect(editor.getHTML()).toBe("<p>text after</p>");
  });
});
