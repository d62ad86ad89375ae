// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { createTestEditor, destroyTestEditor } from "$testing/test-editor.js";
import { loadWithCaret, selectText } from "$testing/editor-input.js";
import { outlineDocument } from "$testing/document-outline.js";

let editor;

afterEach(() => destroyTestEditor(editor));

vi.spyOn(console, "warn").mockImplementation(() => {});

describe("left clicks in the editor", () => {
  // Runs the view's click handlers the way a mouse click at `position` on `target` does.
  function click(position, target, button = 0) {
    const event = new MouseEvent("click", { button, bubbles: true });
    Object.defineProperty(event, "target", { value: target });
    const { view } = editor;
    return (
      view.someProp("handleClick", (handler) =>
        handler(view, position, event),
      ) ?? false
    );
  }

  function loadLinkParagraph() {
    editor = createTestEditor("before [the site](https://a.example) after");
    const link = editor.view.dom.querySelector("a");
    editor.commands.setTextSelection(1);
    return link;
  }

  test("a click on a link selects the whole link and goes no further", () => {
    const link = loadLinkParagraph();
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    // The press has already put the caret where the pointer is.
    editor.commands.setTextSelection(11);
    expect(click(11, link)).toBe(true);
    const { from, to } = editor.state.selection;
    expect(editor.state.doc.textBetween(from, to)).toBe("the site");
    expect(open).not.toHaveBeenCalled();
  });

  test("other buttons and a read-only editor are left alone", () => {
    const link = loadLinkParagraph();
    expect(click(11, link, 2)).toBe(false);
    editor.setEditable(false);
    expect(click(11, link)).toBe(false);
  });
});

describe("link commands", () => {
  test.each([
    ["https://example.com", true],
    ["example.com", true],
    ["mailto:a@example.com", true],
    ["javascript:alert(1)", false],
    ["data:text/html,x", false],
    ["example.com/path", false],
  ])("setLink and toggleLink with %j: %s", (href, accepted) => {
    editor = createTestEditor("word");
    selectText(editor, "word");
    expect(editor.commands.setLink({ href })).toBe(accepted);
    expect(editor.isActive("link")).toBe(accepted);
    editor.commands.unsetLink();
    expect(editor.commands.toggleLink({ href })).toBe(accepted);
  });

  test.each([
    [
      "javascript:alert(1)",
      '<a target="_blank" rel="noopener noreferrer nofollow" href="">x</a>',
    ],
    [
      "https://a.example",
      '<a target="_blank" rel="noopener noreferrer nofollow" href="https://a.example">x</a>',
    ],
  ])("a stored link to %j renders as %s", (href, expected) => {
    editor = createTestEditor("");
    editor.commands.setContent({
      type: "doc",
      content: [
        {
          type: "paragraph",
          content: [
            {
              type: "text",
              text: "x",
              marks: [{ type: "link", attrs: { href } }],
            },
          ],
        },
      ],
    });
    expect(editor.getHTML()).toBe(`<p>${expected}</p>`);
  });

  test("unsetLink at a collapsed caret removes the whole link", () => {
    editor = createTestEditor("");
    loadWithCaret(editor, "a [li‸nk](https://a.example) b");
    editor.commands.unsetLink();
    expect(outlineDocument(editor)).toBe('paragraph("a link b")');
  });

  test("a link made by setLink is kept as given, with no autolink on top", () => {
    editor = createTestEditor("see example.com now");
    selectText(editor, "example.com");
    editor.commands.setLink({ href: "https://other.example" });
    expect(outlineDocument(editor)).toBe(
      'paragraph("see ", link{href=https://other.example}:"example.com", " now")',
    );
  });
});

describe("block commands", () => {
  test.each([
    [
      "setTextAlign center",
      (commands) => commands.setTextAlign("center"),
      false,
    ],
    [
      "setTextAlign justify",
      (commands) => commands.setTextAlign("justify"),
      false,
    ],
    [
      "toggleHeading level 7",
      (commands) => commands.toggleHeading({ level: 7 }),
      false,
    ],
  ])("%s is refused", (_name, run, expected) => {
    editor = createTestEditor("hello");
    editor.commands.selectAll();
    expect(run(editor.commands)).toBe(expected);
    expect(outlineDocument(editor)).toBe('paragraph("hello")');
  });

  test("a heading made from a right-aligned paragraph stays right-aligned", () => {
    editor = createTestEditor("");
    loadWithCaret(editor, "hel‸lo");
    editor.commands.setTextAlign("right");
    editor.commands.toggleHeading({ level: 2 });
    expect(outlineDocument(editor)).toBe(
      'heading[textAlign=right,level=2]("hello")',
    );
  });

  test("clearNodes lifts blocks out of lists and quotes and resets their alignment", () => {
    editor = createTestEditor("");
    loadWithCaret(editor, "> - it‸em");
    editor.commands.setTextAlign("right");
    editor.commands.clearNodes();
    expect(outlineDocument(editor)).toBe('paragraph("item")');
  });
});
