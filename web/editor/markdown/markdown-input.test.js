// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import {
  createTestEditor,
  destroyTestEditors,
  markdownOf,
} from "$testing/test-editor.js";
import {
  doc,
  p,
  row,
  spanning,
  text as t,
  table,
  td,
  th,
} from "$testing/document-json.js";

afterEach(destroyTestEditors);

const KEPT_ATTRIBUTES = [
  "level",
  "language",
  "tight",
  "start",
  "checked",
  "href",
  "colspan",
];

/** The parts of a document that Markdown input decides, as a compact tree. */
function outline(node) {
  if (node.type === "text") {
    const marks = (node.marks ?? []).map((mark) =>
      mark.type === "link" ? `link:${mark.attrs.href}` : mark.type,
    );
    return marks.length ? { text: node.text, marks } : node.text;
  }
  const attrs = Object.entries(node.attrs ?? {}).filter(([name]) =>
    KEPT_ATTRIBUTES.includes(name),
  );
  const label = attrs.length
    ? `${node.type} ${attrs.map(([name, value]) => `${name}=${value}`).join(" ")}`
    : node.type;
  return node.content ? { [label]: node.content.map(outline) } : label;
}

const read = (markdown) => outline(createTestEditor(markdown).getJSON()).doc;

describe("Markdown input", () => {
  it.each([
    [
      "task items",
      "- [ ] open\n- [x] done\n- [X] Done",
      [
        {
          taskList: [
            { "taskItem checked=false": [{ paragraph: ["open"] }] },
            { "taskItem checked=true": [{ paragraph: ["done"] }] },
            { "taskItem checked=true": [{ paragraph: ["Done"] }] },
          ],
        },
      ],
    ],
    [
      "image makes nothing",
      "a ![alt](x.png) b\n\n![alt](y.png)",
      [{ paragraph: ["a b"] }, "paragraph"],
    ],
    [
      "raw u tags",
      "x <u>under</u> y",
      [{ paragraph: ["x ", { text: "under", marks: ["underline"] }, " y"] }],
    ],
    [
      "raw block's text starts without the line end after its tag",
      "Foo\n<div>\nbar\n</div>",
      [{ paragraph: ["Foo"] }, { paragraph: ["bar"] }],
    ],
    [
      "code fence language",
      "```python extra words\nprint(1)\n```",
      [{ "codeBlock language=python": ["print(1)"] }],
    ],
    [
      "indented code",
      "    code\n    more",
      [{ "codeBlock language=null": ["code\nmore"] }],
    ],
    [
      "headings",
      "# One\n\nTwo\n---",
      [{ "heading level=1": ["One"] }, { "heading level=2": ["Two"] }],
    ],
    ["paragraph lines joined", "one\ntwo", [{ paragraph: ["one two"] }]],
    [
      "hard breaks",
      "a  \nb\\\nc",
      [{ paragraph: ["a", "hardBreak", "b", "hardBreak", "c"] }],
    ],
    [
      "start number",
      "0. zero\n1. one",
      [
        {
          "orderedList tight=true start=0": [
            { listItem: [{ paragraph: ["zero"] }] },
            { listItem: [{ paragraph: ["one"] }] },
          ],
        },
      ],
    ],
    [
      "loose list",
      "- a\n\n- b",
      [
        {
          "bulletList tight=false": [
            { listItem: [{ paragraph: ["a"] }] },
            { listItem: [{ paragraph: ["b"] }] },
          ],
        },
      ],
    ],
    [
      "tight list holding a loose one",
      "- a\n  1. x\n\n     y",
      [
        {
          "bulletList tight=true": [
            {
              listItem: [
                { paragraph: ["a"] },
                {
                  "orderedList tight=false start=1": [
                    { listItem: [{ paragraph: ["x"] }, { paragraph: ["y"] }] },
                  ],
                },
              ],
            },
          ],
        },
      ],
    ],
    [
      "list items beginning with other blocks",
      "- ```\n  x\n  ```\n- # h\n- - y",
      [
        {
          "bulletList tight=true": [
            { listItem: ["paragraph", { "codeBlock language=null": ["x"] }] },
            { listItem: ["paragraph", { "heading level=1": ["h"] }] },
            {
              listItem: [
                "paragraph",
                {
                  "bulletList tight=true": [
                    { listItem: [{ paragraph: ["y"] }] },
                  ],
                },
              ],
            },
          ],
        },
      ],
    ],
    [
      "emphasis and code",
      "*i* **b** ~~s~~ `c`",
      [
        {
          paragraph: [
            { text: "i", marks: ["italic"] },
            " ",
            { text: "b", marks: ["bold"] },
            " ",
            { text: "s", marks: ["strike"] },
            " ",
            { text: "c", marks: ["code"] },
          ],
        },
      ],
    ],
    [
      "allowed links",
      "[a](https://x.org/é) <mailto:me@x.org>",
      [
        {
          paragraph: [
            { text: "a", marks: ["link:https://x.org/%C3%A9"] },
            " ",
            { text: "mailto:me@x.org", marks: ["link:mailto:me@x.org"] },
          ],
        },
      ],
    ],
    [
      "refused links",
      "[a](ssh://x.org) [b](javascript:alert(1))",
      [{ paragraph: ["a [b](javascript:alert(1))"] }],
    ],
    [
      "pipe table",
      "| h | i |\n|:--|--:|\n| a\\|b | c |",
      [
        {
          table: [
            {
              tableRow: [
                { "tableHeader colspan=1": [{ paragraph: ["h"] }] },
                { "tableHeader colspan=1": [{ paragraph: ["i"] }] },
              ],
            },
            {
              tableRow: [
                { "tableCell colspan=1": [{ paragraph: ["a|b"] }] },
                { "tableCell colspan=1": [{ paragraph: ["c"] }] },
              ],
            },
          ],
        },
      ],
    ],
  ])("%s", (_, markdown, expected) => {
    expect(read(markdown)).toEqual(expected);
  });

  it("does not add parser rules on every parse", () => {
    const editor = createTestEditor("- [ ] first");
    const rules = () =>
      editor.storage.markdown.parser.md.core.ruler.getRules("").length;
    editor.commands.setContent("- [ ] second");
    const count = rules();
    for (let i = 0; i < 3; i++) {
      editor.commands.setContent("- [x] again\n\n```js\nx\n```");
    }
    expect(rules()).toBe(count);
    expect(outline(editor.getJSON()).doc).toEqual([
      { taskList: [{ "taskItem checked=true": [{ paragraph: ["again"] }] }] },
      { "codeBlock language=js": ["x"] },
    ]);
  });

  it("reads back the HTML written for an irregular table", () => {
    const merged = doc(
      table(
        row(spanning(th(p(t("wide"))), 2)),
        row(td(p(t("a"))), td(p(t("b")))),
      ),
    );
    const original = createTestEditor(merged);
    const markdown = original.storage.markdown.getMarkdown();
    const copy = createTestEditor(markdown);
    expect(copy.getJSON()).toEqual(original.getJSON());
    expect(markdownOf(markdown)).toBe(markdown);
  });
});
