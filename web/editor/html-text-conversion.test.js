// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from "vitest";
import { createDocument } from "@tiptap/core";
import {
  bold,
  br,
  doc,
  h,
  italic,
  link,
  listItem,
  p,
  row,
  table,
  task,
  td,
  text,
  th,
  withAttrs,
} from "$testing/document-json.js";
import { createTestEditor, destroyTestEditors } from "$testing/test-editor.js";

afterEach(() => destroyTestEditors());

describe("HTML output", () => {
  test.each([
    { name: "the empty document", content: doc(p()), html: "<p></p>" },
    {
      name: "aligned paragraphs and headings",
      content: doc(
        {
          type: "paragraph",
          attrs: { textAlign: "right" },
          content: [text("r")],
        },
        {
          type: "heading",
          attrs: { level: 2, textAlign: "left" },
          content: [text("h")],
        },
        { type: "paragraph", attrs: { textAlign: "center" } },
      ),
      html: '<p style="text-align: right;">r</p><h2 style="text-align: left;">h</h2><p style="text-align: center;"></p>',
    },
    {
      name: "a heading level outside 1 to 6",
      content: doc(h(7, text("h"))),
      html: "<h1>h</h1>",
    },
    {
      name: "quote, rule and hard break",
      content: doc(
        { type: "blockquote", content: [p(text("a"), br, text("b"))] },
        { type: "horizontalRule" },
      ),
      html: "<blockquote><p>a<br>b</p></blockquote><hr>",
    },
    {
      name: "code blocks, escaped",
      content: doc(
        {
          type: "codeBlock",
          attrs: { language: "js" },
          content: [text("a < b\n&")],
        },
        { type: "codeBlock" },
      ),
      html: '<pre><code class="language-js">a &lt; b\n&amp;</code></pre><pre><code></code></pre>',
    },
    {
      name: "tight and loose bullet lists",
      content: doc(
        { type: "bulletList", content: [listItem(p(text("a")))] },
        {
          type: "bulletList",
          attrs: { tight: false },
          content: [listItem(p(text("b")))],
        },
      ),
      html: '<ul class="tight" data-tight="true"><li><p>a</p></li></ul><ul><li><p>b</p></li></ul>',
    },
    {
      name: "ordered lists",
      content: doc(
        { type: "orderedList", content: [listItem(p(text("a")))] },
        {
          type: "orderedList",
          attrs: { tight: false, start: 0, type: "i" },
          content: [listItem(p(text("b")))],
        },
      ),
      html: '<ol class="tight" data-tight="true"><li><p>a</p></li></ol><ol start="0" type="i"><li><p>b</p></li></ol>',
    },
    {
      name: "a task list",
      content: doc({
        type: "taskList",
        content: [task(true, p(text("a"))), task(false, p(text("b")))],
      }),
      html:
        '<ul data-type="taskList">' +
        '<li data-checked="true" data-type="taskItem"><label><input type="checkbox" checked="checked"><span></span></label><div><p>a</p></div></li>' +
        '<li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>b</p></div></li></ul>',
    },
    {
      name: "a table with a width for one column",
      content: doc(
        table(
          row(
            withAttrs(th(p(text("a"))), { colwidth: [100] }),
            withAttrs(th(p(text("b"))), { colspan: 2 }),
          ),
          row(withAttrs(td(p()), { colwidth: [100] }), td(p()), td(p())),
        ),
      ),
      html:
        '<table style="min-width: 150px;"><colgroup><col style="width: 100px;"><col style="min-width: 25px;"><col style="min-width: 25px;"></colgroup>' +
        '<tbody><tr><th colspan="1" rowspan="1" colwidth="100"><p>a</p></th><th colspan="2" rowspan="1"><p>b</p></th></tr>' +
        '<tr><td colspan="1" rowspan="1" colwidth="100"><p></p></td><td colspan="1" rowspan="1"><p></p></td><td colspan="1" rowspan="1"><p></p></td></tr></tbody></table>',
    },
    {
      name: "a table whose spanned column has no width of its own",
      content: doc(
        table(
          row(
            withAttrs(td(p()), { colspan: 2, colwidth: [80.5, 0] }),
            withAttrs(td(p()), { colwidth: [120] }),
          ),
        ),
      ),
      html:
        '<table style="min-width: 225.5px;"><colgroup><col style="width: 80.5px;"><col style="min-width: 25px;"><col style="width: 120px;"></colgroup>' +
        '<tbody><tr><td colspan="2" rowspan="1" colwidth="80.5,0"><p></p></td><td colspan="1" rowspan="1" colwidth="120"><p></p></td></tr></tbody></table>',
    },
    {
      name: "a table with a width for every column",
      content: doc(
        table(
          row(
            withAttrs(td(p()), { colwidth: [80.5] }),
            withAttrs(td(p()), { colwidth: [10] }),
          ),
        ),
      ),
      html:
        '<table style="width: 90.5px;"><colgroup><col style="width: 80.5px;"><col style="width: 25px;"></colgroup>' +
        '<tbody><tr><td colspan="1" rowspan="1" colwidth="80.5"><p></p></td><td colspan="1" rowspan="1" colwidth="10"><p></p></td></tr></tbody></table>',
    },
    {
      name: "marks nest in their fixed order",
      content: doc(
        p(
          text("a", bold, { type: "code" }),
          text("b", { type: "underline" }, { type: "strike" }, italic, bold),
        ),
      ),
      html: "<p><strong><code>a</code><em><s><u>b</u></s></em></strong></p>",
    },
    {
      name: "links with their attributes in order",
      content: doc(
        p(text("a", link("https://example.com"), bold)),
        p(
          text("b", {
            type: "link",
            attrs: {
              href: "https://example.com/?q=<\"'>",
              class: "ref",
              rel: null,
            },
          }),
        ),
      ),
      html:
        '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://example.com"><strong>a</strong></a></p>' +
        '<p><a target="_blank" class="ref" href="https://example.com/?q=<&quot;\'>">b</a></p>',
    },
    {
      name: "a link whose address is not allowed",
      content: doc(p(text("a", link("javascript:alert(1)")))),
      html: '<p><a target="_blank" rel="noopener noreferrer nofollow" href="">a</a></p>',
    },
  ])("$name", ({ content, html }) => {
    expect(createTestEditor(content).getHTML()).toBe(html);
  });
});

describe("plain text output", () => {
  test.each([
    { name: "the empty document", content: doc(p()), text: "" },
    {
      name: "paragraphs and a hard break",
      content: doc(p(text("a"), br, text("b")), p(text("c"))),
      text: "a\nb\n\nc",
    },
    {
      name: "a paragraph and a one-item bullet list",
      content: doc(p(text("a")), {
        type: "bulletList",
        content: [listItem(p(text("b")))],
      }),
      text: "a\n\n\n\n\n\nb",
    },
    {
      name: "a task list at the start",
      content: doc({
        type: "taskList",
        content: [task(true, p(text("a"))), task(false, p(text("b")))],
      }),
      text: "\n\n\n\na\n\n\n\nb",
    },
    {
      name: "a table after a heading",
      content: doc(
        h(1, text("h")),
        table(row(th(p(text("a"))), th(p(text("b"))))),
      ),
      text: "h\n\n\n\n\n\n\n\na\n\n\n\nb",
    },
    {
      name: "marks, a quote and a rule",
      content: doc(
        { type: "blockquote", content: [p(text("q", bold))] },
        { type: "horizontalRule" },
        p(text("c")),
      ),
      text: "\n\nq\n\n\n\nc",
    },
  ])("$name", ({ content, text: expected }) => {
    expect(createTestEditor(content).getText()).toBe(expected);
  });
});

describe("HTML input", () => {
  const blocksOf = (html) => {
    const { schema } = createTestEditor("");
    return JSON.stringify(createDocument(html, schema).toJSON().content);
  };
  const paragraph = (inline) =>
    `[{"type":"paragraph","attrs":{"textAlign":null},"content":[${inline}]}]`;
  const plain = (characters) => `{"type":"text","text":"${characters}"}`;
  const marked = (characters, ...types) =>
    `{"type":"text","marks":[${types.map((type) => `{"type":"${type}"}`).join(",")}],"text":"${characters}"}`;
  const itemA =
    '{"type":"listItem","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"a"}]}]}';

  test.each([
    {
      name: "p and h with left, right or another alignment",
      html: '<p style="text-align: right">a</p><h3 style="text-align:left">b</h3><p style="text-align: center">c</p>',
      blocks:
        '[{"type":"paragraph","attrs":{"textAlign":"right"},"content":[{"type":"text","text":"a"}]},{"type":"heading","attrs":{"textAlign":"left","level":3},"content":[{"type":"text","text":"b"}]},{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"c"}]}]',
    },
    {
      name: "blockquote, hr and br",
      html: "<blockquote><p>a</p></blockquote><hr><p>a<br>b</p>",
      blocks:
        '[{"type":"blockquote","content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"a"}]}]},{"type":"horizontalRule"},{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"a"},{"type":"hardBreak"},{"type":"text","text":"b"}]}]',
    },
    {
      name: "pre keeps its white space and takes the language from its code element",
      html: '<pre><code class="hljs language-rust">  fn a()\n\n  b</code></pre><pre>x</pre>',
      blocks:
        '[{"type":"codeBlock","attrs":{"language":"rust"},"content":[{"type":"text","text":"  fn a()\\n\\n  b"}]},{"type":"codeBlock","attrs":{"language":null},"content":[{"type":"text","text":"x"}]}]',
    },
    {
      name: "ul without p elements is tight",
      html: "<ul><li>a</li></ul>",
      blocks: `[{"type":"bulletList","attrs":{"tight":true},"content":[${itemA}]}]`,
    },
    {
      name: "ul with p elements is loose",
      html: "<ul><li><p>a</p></li></ul>",
      blocks: `[{"type":"bulletList","attrs":{"tight":false},"content":[${itemA}]}]`,
    },
    {
      name: 'ul with p elements and data-tight "true" is tight',
      html: '<ul data-tight="true"><li><p>a</p></li></ul>',
      blocks: `[{"type":"bulletList","attrs":{"tight":true},"content":[${itemA}]}]`,
    },
    {
      name: "ol takes start and type from its attributes",
      html: '<ol start="0" type="A"><li>a</li></ol>',
      blocks: `[{"type":"orderedList","attrs":{"tight":true,"start":0,"type":"A"},"content":[${itemA}]}]`,
    },
    {
      name: "ol takes no type from CSS",
      html: '<ol style="list-style-type: lower-roman"><li style="list-style-type: upper-alpha">a</li></ol>',
      blocks: `[{"type":"orderedList","attrs":{"tight":true,"start":1,"type":null},"content":[${itemA}]}]`,
    },
    {
      name: "ol with a start that is not a number starts at 1",
      html: '<ol start="x"><li>a</li></ol>',
      blocks: `[{"type":"orderedList","attrs":{"tight":true,"start":1,"type":null},"content":[${itemA}]}]`,
    },
    {
      name: "task lists and the checked state",
      html:
        '<ul data-type="taskList"><li data-type="taskItem" data-checked="">a</li>' +
        '<li data-type="taskItem" data-checked="true"><label><input type="checkbox"></label><div><p>b</p></div></li>' +
        '<li data-type="taskItem" data-checked="false">c</li><li data-type="taskItem">d</li></ul>',
      blocks:
        '[{"type":"taskList","content":[' +
        '{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"a"}]}]},' +
        '{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"b"}]}]},' +
        '{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"c"}]}]},' +
        '{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"d"}]}]}]}]',
    },
    {
      name: "table cells with spans and widths, inline content wrapped in a paragraph",
      html:
        '<table><colgroup><col width="80"><col width="90"></colgroup><tr><th colspan="2" colwidth="100,50">a</th></tr>' +
        '<tr><td rowspan="1" colwidth="wide">b</td><td colspan="0">c</td></tr></table>',
      blocks:
        '[{"type":"table","content":[{"type":"tableRow","content":[{"type":"tableHeader","attrs":{"colspan":2,"rowspan":1,"colwidth":[100,50]},"content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"a"}]}]}]},' +
        '{"type":"tableRow","content":[{"type":"tableCell","attrs":{"colspan":1,"rowspan":1,"colwidth":null},"content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"b"}]}]},' +
        '{"type":"tableCell","attrs":{"colspan":1,"rowspan":1,"colwidth":null},"content":[{"type":"paragraph","attrs":{"textAlign":null},"content":[{"type":"text","text":"c"}]}]}]}]}]',
    },
    {
      name: "bold from elements and CSS",
      html:
        '<p><strong>a</strong><b>b</b><b style="font-weight: normal">c</b><span style="font-weight: bold">d</span>' +
        '<span style="font-weight: 600">e</span><span style="font-weight: 1000">f</span><span style="font-weight: 400">g</span>' +
        '<strong><span style="font-weight: 400">h</span></strong></p>',
      blocks: paragraph(
        [
          marked("ab", "bold"),
          plain("c"),
          marked("de", "bold"),
          plain("fgh"),
        ].join(","),
      ),
    },
    {
      name: "italic from elements and CSS",
      html:
        '<p><em>a</em><i>b</i><i style="font-style: normal">c</i><span style="font-style: italic">d</span>' +
        '<em><span style="font-style: normal">e</span></em></p>',
      blocks: paragraph(
        [
          marked("ab", "italic"),
          plain("c"),
          marked("d", "italic"),
          plain("e"),
        ].join(","),
      ),
    },
    {
      name: "underline, strike and code",
      html:
        '<p><u>a</u><span style="text-decoration: underline">b</span><s>c</s><del>d</del><strike>e</strike>' +
        '<span style="text-decoration: line-through underline">f</span><code>g</code></p>',
      blocks: paragraph(
        [
          marked("ab", "underline"),
          marked("cde", "strike"),
          marked("f", "strike", "underline"),
          marked("g", "code"),
        ].join(","),
      ),
    },
    {
      name: "links with their attributes or the defaults",
      html: '<p><a href="https://example.com">a</a><a href="mailto:x@example.com" target="_self" rel="me" class="ref">b</a></p>',
      blocks: paragraph(
        '{"type":"text","marks":[{"type":"link","attrs":{"href":"https://example.com","target":"_blank","rel":"noopener noreferrer nofollow","class":null}}],"text":"a"},' +
          '{"type":"text","marks":[{"type":"link","attrs":{"href":"mailto:x@example.com","target":"_self","rel":"me","class":"ref"}}],"text":"b"}',
      ),
    },
    {
      name: "anchors without an allowed address are plain text",
      html: '<p><a href="javascript:alert(1)">a</a><a>b</a><a href="">c</a></p>',
      blocks: paragraph(plain("abc")),
    },
  ])("$name", ({ html, blocks }) => {
    expect(blocksOf(html)).toBe(blocks);
  });
});
