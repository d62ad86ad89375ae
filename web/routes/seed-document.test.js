// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import { createExtensions } from "$editor/extensions.js";
import {
  ATTRIBUTE_DEFAULTS,
  ATTRIBUTE_KEYS,
  NODE_KEY_ORDER,
  storedForm,
} from "$testing/document-json.js";
import {
  MARKDOWN_GUIDE_URL,
  PRODUCT_WEBSITE_URL,
  createSeedDocument,
  seedDocumentText,
} from "./seed-document.js";

const H1 = "heading";
const P = "paragraph";
const HR = "horizontalRule";
const UL = "bulletList";

const BLOCK_TYPES = [
  H1,
  P,
  P,
  HR,
  H1,
  P,
  UL,
  P,
  P,
  HR,
  H1,
  P,
  H1,
  H1,
  H1,
  P,
  HR,
  H1,
  P,
  UL,
  P,
  HR,
  H1,
  H1,
  UL,
  H1,
  "orderedList",
  H1,
  "taskList",
  HR,
  H1,
  P,
  "table",
  P,
  HR,
  H1,
  P,
  UL,
  P,
  HR,
  H1,
  P,
  UL,
  HR,
  H1,
  P,
  UL,
  P,
  P,
];

// Attributes the seed document sets away from their defaults.
const EXCEPTIONS = ["level", "checked", "href"];
const MARK_ORDER = ["link", "bold", "code", "italic", "strike", "underline"];

const seed = createSeedDocument();
const blocks = seed.content;

/** Every node of the tree, depth first, the root included. */
function allNodes(node) {
  return [node, ...(node.content ?? []).flatMap(allNodes)];
}

function textOf(node) {
  return node.type === "text"
    ? node.text
    : (node.content ?? []).map(textOf).join("");
}

/** The runs of text of a node: [text, mark types, link address]. */
function runsOf(node) {
  return allNodes(node)
    .filter((inner) => inner.type === "text")
    .map(({ text, marks = [] }) => [
      text,
      marks.map((mark) => mark.type),
      marks.find((mark) => mark.type === "link")?.attrs.href,
    ]);
}

describe("the seed document", () => {
  it("is a doc of 49 blocks of the listed types, in order", () => {
    expect(seed.type).toBe("doc");
    expect(blocks.map((block) => block.type)).toEqual(BLOCK_TYPES);
  });

  it("gives every node and mark exactly the attributes of its type, in order", () => {
    for (const node of allNodes(seed)) {
      const keys = Object.keys(node);
      expect(keys).toEqual(NODE_KEY_ORDER.filter((key) => key in node));
      expect(Object.keys(node.attrs ?? {})).toEqual(ATTRIBUTE_KEYS[node.type]);
      for (const mark of node.marks ?? []) {
        expect(Object.keys(mark.attrs ?? {})).toEqual(
          ATTRIBUTE_KEYS[mark.type],
        );
      }
    }
  });

  it("is in the stored form of a space file", () => {
    expect(JSON.stringify(storedForm(seed))).toBe(JSON.stringify(seed));
  });

  it("keeps every attribute at its default except levels, checks and addresses", () => {
    const attrs = allNodes(seed).flatMap((node) => [
      node.attrs ?? {},
      ...(node.marks ?? []).map((mark) => mark.attrs ?? {}),
    ]);
    for (const [key, value] of attrs.flatMap(Object.entries)) {
      if (!EXCEPTIONS.includes(key)) {
        expect([key, value]).toEqual([key, ATTRIBUTE_DEFAULTS[key]]);
      }
    }
  });

  it("writes marks in the stored order, non-empty texts and no neighbours with equal marks", () => {
    for (const node of allNodes(seed)) {
      const types = (node.marks ?? []).map((mark) => mark.type);
      expect(types).toEqual(MARK_ORDER.filter((type) => types.includes(type)));
      expect(node.marks?.length).not.toBe(0);
      if (types.includes("code")) {
        expect(types).toEqual(["code"]);
      }
      if (node.type === "text") {
        expect(node.text).not.toBe("");
      }
      const children = node.content ?? [];
      children.slice(1).forEach((child, index) => {
        const before = children[index];
        if (child.type === "text" && before.type === "text") {
          expect(child.marks).not.toEqual(before.marks);
        }
      });
    }
  });

  it("gives the headings their levels and titles", () => {
    const headings = blocks
      .filter((block) => block.type === "heading")
      .map((block) => [block.attrs.level, textOf(block)]);
    expect(headings).toEqual([
      [1, "Vellumar"],
      [2, "Text & Formatting"],
      [2, "Headings & Structure"],
      [1, "Heading Level 1"],
      [2, "Heading Level 2"],
      [3, "Heading Level 3"],
      [2, "Links"],
      [2, "Lists"],
      [3, "Bullet Lists"],
      [3, "Ordered Lists"],
      [3, "Task Lists"],
      [2, "Tables"],
      [2, "Copy & Export"],
      [2, "Editing Utilities"],
      [2, "Get Started"],
    ]);
  });

  it("ticks the first two of the four tasks", () => {
    const tasks = blocks[28].content.map((item) => [
      item.attrs.checked,
      textOf(item),
    ]);
    expect(tasks).toEqual([
      [true, " Write Markdown"],
      [true, " Check off tasks"],
      [false, " Add more later"],
      [false, " Share your ideas"],
    ]);
  });

  it("links the website four times and the Markdown guide once, both over https", () => {
    const links = allNodes(seed)
      .flatMap((node) => node.marks ?? [])
      .filter((mark) => mark.type === "link")
      .map((mark) => mark.attrs.href);
    expect(links).toEqual([
      PRODUCT_WEBSITE_URL,
      MARKDOWN_GUIDE_URL,
      PRODUCT_WEBSITE_URL,
      PRODUCT_WEBSITE_URL,
      PRODUCT_WEBSITE_URL,
    ]);
    for (const href of links) {
      expect(new URL(href).protocol).toBe("https:");
    }
  });

  it.each([
    [
      2,
      [
        ["It' a ", [], undefined],
        ["simple, powerful Markdown editor", ["bold"], undefined],
        [".", [], undefined],
        [
          "It stays out of your way so you can focus on writing, while giving you advanced features when you need them.",
          [],
          undefined,
        ],
      ],
    ],
    [
      3,
      [
        ["Everything here is ", [], undefined],
        ["live Markdown", ["bold"], undefined],
        [" \u2014 editable, auto-saved, and exportable.", [], undefined],
      ],
    ],
    [
      8,
      [
        ["Combine styles freely, like ", [], undefined],
        ["bold + italic", ["bold", "italic"], undefined],
        [" or ", [], undefined],
        ["code with **bold**", ["code"], undefined],
        [".", [], undefined],
      ],
    ],
    [
      21,
      [
        ["Links work inside formatted text, like ", [], undefined],
        ["bold links", ["link", "bold"], PRODUCT_WEBSITE_URL],
        [", or alongside ", [], undefined],
        ["inline code", ["code"], undefined],
        [".", [], undefined],
      ],
    ],
    [
      39,
      [
        [
          "Try copying this document in different formats to see Vellumar\u2019s versatility.",
          [],
          undefined,
        ],
      ],
    ],
    [
      48,
      [
        ["Vellumar is ", [], undefined],
        [
          "simple enough for anyone, powerful enough for every task",
          ["bold"],
          undefined,
        ],
        [".", [], undefined],
      ],
    ],
    ...[
      [6, "Write naturally with rich formatting:"],
      [9, "You can clear all formatting instantly if you want a clean slate."],
      [12, "Organize your ideas with headings:"],
      [19, "Vellumar makes links simple and safe:"],
      [34, "You can add rows, columns, or delete tables."],
      [37, "Vellumar gives you multiple ways to share your work:"],
      [42, "Vellumar includes smart features that make writing smooth:"],
      [
        46,
        "This demo is fully editable \u2014 Vellumar adapts to your workflow:",
      ],
      [49, "Feel free to create your own Space now."],
    ].map(([number, value]) => [number, [[value, [], undefined]]]),
    [
      16,
      [
        ["Headings and paragraphs support ", [], undefined],
        ["text alignment", ["bold"], undefined],
        [
          ", including left and right alignment, making Vellumar perfect for structured notes or presentations.",
          [],
          undefined,
        ],
      ],
    ],
    [
      32,
      [
        ["Tables in Vellumar are ", [], undefined],
        ["fully editable", ["bold"], undefined],
        [":", [], undefined],
      ],
    ],
  ])("holds the runs of paragraph %i", (number, runs) => {
    const block = blocks[/** @type {number} */ (number) - 1];
    expect(block.type).toBe("paragraph");
    expect(runsOf(block)).toEqual(runs);
  });

  it("breaks the line of the second block once, after the first sentence", () => {
    expect(blocks[1].content.map((node) => node.type)).toEqual([
      "text",
      "text",
      "text",
      "hardBreak",
      "text",
    ]);
  });

  it.each([
    [
      7,
      [
        [["Bold text", ["bold"], undefined]],
        [["Italic text", ["italic"], undefined]],
        [["Underlined text", ["underline"], undefined]],
        [["Strikethrough", ["strike"], undefined]],
        [
          ["Inline ", [], undefined],
          ["code", ["code"], undefined],
        ],
      ],
    ],
    [
      20,
      [
        [["Vellumar Website", ["link"], PRODUCT_WEBSITE_URL]],
        [["Markdown Guide", ["link"], MARKDOWN_GUIDE_URL]],
      ],
    ],
    [
      25,
      [
        [["Quick and clean", [], undefined]],
        [["Nestable", [], undefined]],
        [
          ["Supports ", [], undefined],
          ["bold", ["bold"], undefined],
          [", ", [], undefined],
          ["italic", ["italic"], undefined],
          [", ", [], undefined],
          ["code", ["code"], undefined],
          [", and ", [], undefined],
          ["links", ["link"], PRODUCT_WEBSITE_URL],
        ],
      ],
    ],
    [
      27,
      [
        [["First step", [], undefined]],
        [["Second step", [], undefined]],
        [
          ["Third step with ", [], undefined],
          ["formatting", ["bold"], undefined],
        ],
      ],
    ],
    [
      38,
      [
        [
          ["Markdown", ["bold"], undefined],
          [" \u2014 portable and readable", [], undefined],
        ],
        [
          ["HTML", ["bold"], undefined],
          [" \u2014 ready for web use", [], undefined],
        ],
        [
          ["JSON", ["bold"], undefined],
          [" \u2014 document state", [], undefined],
        ],
        [
          ["Plain Text", ["bold"], undefined],
          [" \u2014 just the words", [], undefined],
        ],
      ],
    ],
    [
      43,
      [
        [["Undo / Redo", [], undefined]],
        [["Clear formatting", [], undefined]],
        [["Cursor auto-centering while typing", [], undefined]],
        [["Spellcheck disabled for distraction-free writing", [], undefined]],
      ],
    ],
    [
      47,
      [
        [["Delete it", [], undefined]],
        [["Rewrite it", [], undefined]],
        [["Take notes, draft documents, or brainstorm ideas", [], undefined]],
      ],
    ],
  ])("gives list %i one paragraph per item with its runs", (number, items) => {
    const list = blocks[number - 1];
    for (const item of list.content) {
      expect(item.type).toBe("listItem");
      expect(item.content.map((child) => child.type)).toEqual(["paragraph"]);
    }
    expect(list.content.map(runsOf)).toEqual(items);
  });

  it("lays the table out as a header row over six rows of three one-paragraph cells", () => {
    const rows = blocks[32].content;
    expect(rows.map((row) => row.content.map((cell) => cell.type))).toEqual([
      ["tableHeader", "tableHeader", "tableHeader"],
      ...Array(6).fill(["tableCell", "tableCell", "tableCell"]),
    ]);
    expect(rows.map((row) => row.content.map(textOf))).toEqual([
      ["Feature", "Supported", "Notes"],
      ["Bold / Italic", "\u2705", "Works inside cells"],
      ["Inline Code", "\u2705", "code works too"],
      ["Links", "\u2705", "Click here"],
      ["Resizable Columns", "\u2705", "Drag to resize"],
      ["Add / Remove Rows", "\u2705", "From the toolbar"],
      ["Add / Remove Cols", "\u2705", "From the toolbar"],
    ]);
    expect(runsOf(rows[2].content[2])).toEqual([
      ["code", ["code"], undefined],
      [" works too", [], undefined],
    ]);
    expect(runsOf(rows[3].content[2])).toEqual([
      ["Click here", ["link"], PRODUCT_WEBSITE_URL],
    ]);
    for (const cell of rows.flatMap((row) => row.content)) {
      expect(cell.content.map((child) => child.type)).toEqual(["paragraph"]);
    }
  });

  it("has no code block, quote or image", () => {
    const types = new Set(allNodes(seed).map((node) => node.type));
    for (const type of ["codeBlock", "blockquote", "image"]) {
      expect(types.has(type)).toBe(false);
    }
  });
});

describe("the seed document in the editor", () => {
  let editor;

  afterEach(() => editor?.destroy());

  it("loads unchanged: the editor writes back exactly the stored text", () => {
    editor = new Editor({
      element: document.createElement("div"),
      extensions: createExtensions(),
      content: JSON.parse(seedDocumentText()),
    });
    expect(JSON.stringify(editor.getJSON())).toBe(seedDocumentText());
  });
});
