// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import {
  alignedP,
  bold,
  br,
  bullets,
  code,
  doc,
  h,
  hr,
  inlineCode,
  italic,
  listItem as item,
  li,
  link,
  ordered,
  p,
  quote,
  row,
  spanning,
  strike,
  text as t,
  table,
  task,
  tasks,
  td,
  th,
  underline,
} from "$testing/document-json.js";
import {
  createTestEditor,
  destroyTestEditors,
  markdownOf,
} from "$testing/test-editor.js";

afterEach(destroyTestEditors);

const cases = {
  nodes: [
    ["paragraph", doc(p(t("Hello"))), "Hello"],
    ["right-aligned paragraph", doc(alignedP("right", t("Hello"))), "Hello"],
    ["heading", doc(h(2, t("Title"))), "## Title"],
    ["empty heading", doc(h(3)), "### "],
    ["hard break in a heading", doc(h(1, t("a"), br, t("b"))), "# a<br>b"],
    [
      "heading beginning with a number and a dot",
      doc(h(1, t("1. x"))),
      "# 1. x",
    ],
    ["blockquote", doc(quote(p(t("a")), p(t("b")))), "> a\n>\n> b"],
    [
      "code block with language",
      doc(code("let a;\n  b", "js")),
      "```js\nlet a;\n  b\n```",
    ],
    [
      "code block, text not escaped",
      doc(code("*a* <b> _c_")),
      "```\n*a* <b> _c_\n```",
    ],
    [
      "code block holding a fence",
      doc(code("```\nx\n```")),
      "````\n```\nx\n```\n````",
    ],
    [
      "code block holding a longer run",
      doc(code("a ````` b ```")),
      "``````\na ````` b ```\n``````",
    ],
    ["code block ending with a newline", doc(code("a\n")), "```\na\n\n```"],
    ["empty code block", doc(code("")), "```\n```"],
    ["horizontal rule", doc(hr), "---"],
    ["tight bullet list", doc(bullets(true, li("a"), li("b"))), "- a\n- b"],
    ["loose bullet list", doc(bullets(false, li("a"), li("b"))), "- a\n\n- b"],
    [
      "list item with two blocks",
      doc(bullets(true, item(p(t("a")), p(t("b"))))),
      "- a\n\n  b",
    ],
    [
      "tight ordered list",
      doc(ordered(1, true, li("a"), li("b"))),
      "1. a\n2. b",
    ],
    [
      "loose ordered list",
      doc(ordered(1, false, li("a"), li("b"))),
      "1. a\n\n2. b",
    ],
    [
      "ordered list from 0",
      doc(ordered(0, true, li("a"), li("b"))),
      "0. a\n1. b",
    ],
    [
      "numbers right-aligned",
      doc(ordered(9, true, li("a"), li("b"))),
      " 9. a\n10. b",
    ],
    [
      "bullet list nested in an ordered item",
      doc(
        ordered(
          9,
          true,
          li("a"),
          item(p(t("b")), bullets(true, li("c"), li("d"))),
        ),
      ),
      " 9. a\n10. b\n    - c\n    - d",
    ],
    [
      "task list",
      doc(tasks(task(true, p(t("done"))), task(false, p(t("open"))))),
      "- [x] done\n\n- [ ] open",
    ],
    [
      "task item with two paragraphs",
      doc(tasks(task(false, p(t("a")), p(t("b"))))),
      "- [ ] a\n\n  b",
    ],
    ["hard break", doc(p(t("a"), br, t("b"))), "a\\\nb"],
    ["hard breaks at the end", doc(p(t("a"), br, br)), "a"],
    ["hard break in a quote", doc(quote(p(t("a"), br, t("b")))), "> a\\\n> b"],
    [
      "heading ending in number signs",
      doc(h(3, t("foo ###"))),
      "### foo \\###",
    ],
    ["heading of a number sign", doc(h(1, t("#"))), "# \\#"],
    ["number sign ending a word in a heading", doc(h(1, t("C#"))), "# C#"],
  ],
  marks: [
    ["bold", doc(p(t("b", bold))), "**b**"],
    ["italic", doc(p(t("i", italic))), "*i*"],
    ["strike", doc(p(t("s", strike))), "~~s~~"],
    ["underline", doc(p(t("u", underline))), "<u>u</u>"],
    ["bold underlined", doc(p(t("x", bold, underline))), "**<u>x</u>**"],
    [
      "bold and italic",
      doc(p(t("a", bold), t("b", bold, italic), t("c", bold))),
      "**a*b*c**",
    ],
    ["inline code", doc(p(t("a*b<c", inlineCode))), "`a*b<c`"],
    [
      "inline code holding backticks",
      doc(p(t("a``b`", inlineCode))),
      "``` a``b` ```",
    ],
    ["link", doc(p(t("site", link("https://x.org")))), "[site](https://x.org)"],
    [
      "link address escaped",
      doc(p(t("a", link('https://x.org/(a)"b')))),
      '[a](https://x.org/\\(a\\)\\"b)',
    ],
    [
      "bold link",
      doc(p(t("t", link("https://x.org"), bold))),
      "[**t**](https://x.org)",
    ],
    [
      "link in short form",
      doc(p(t("https://x.org/a_b", link("https://x.org/a_b")))),
      "<https://x.org/a_b>",
    ],
    [
      "short form needs the text to be the address",
      doc(p(t("x.org", link("x.org")))),
      "[x.org](x.org)",
    ],
    ["short form needs a scheme", doc(p(t("/a", link("/a")))), "[/a](/a)"],
    [
      "short form not used with another mark",
      doc(p(t("https://x.org", link("https://x.org"), bold))),
      "[**https://x.org**](https://x.org)",
    ],
    [
      "short form not used when the link goes on",
      doc(
        p(
          t("https://x.org", link("https://x.org")),
          t("!", link("https://x.org"), bold),
        ),
      ),
      "[https://x.org!](https://x.org)",
    ],
    [
      "exclamation mark before a link",
      doc(p(t("see!"), t("a", link("https://x.org")))),
      "see\\![a](https://x.org)",
    ],
    ["link address normalised", doc(p(t("a", link("`")))), "[a](%60)"],
    [
      "link address with blanks and letters outside ASCII",
      doc(p(t("a", link("https://x.org/a b/é\\")))),
      "[a](https://x.org/a%20b/%C3%A9%5C)",
    ],
  ],
  emphasis: [
    [
      "white space moved outside",
      doc(p(t("a"), t(" b ", bold), t("c"))),
      "a **b** c",
    ],
    [
      "delimiters moved inward past punctuation",
      doc(p(t("a"), t('"q"', bold), t("b"))),
      'a"**q**"b',
    ],
    [
      "delimiter not split from an escape",
      doc(p(t("a"), t("*x*", italic), t("b"))),
      "a\\**x*\\*b",
    ],
    [
      "span of white space loses its delimiters",
      doc(p(t("a"), t(" ", bold), t("b"))),
      "a b",
    ],
    [
      "span of punctuation loses its delimiters",
      doc(p(t("a"), t(".", bold), t("b"))),
      "a.b",
    ],
  ],
  escaping: [
    ["angle brackets", doc(p(t("<b> & c"))), "&lt;b&gt; & c"],
    ["entity-like text", doc(p(t("&copy; &#169;"))), "&amp;copy; &amp;#169;"],
    [
      "special characters",
      doc(p(t("a*b `c` \\ ~d~ [e]"))),
      "a\\*b \\`c\\` \\\\ \\~d\\~ \\[e\\]",
    ],
    ["underscores", doc(p(t("snake_case _x_ a_"))), "snake_case \\_x\\_ a\\_"],
    ["leading dash", doc(p(t("- a"))), "\\- a"],
    ["leading plus", doc(p(t("+ a"))), "\\+ a"],
    ["plus without a space", doc(p(t("+1"))), "+1"],
    ["leading number signs", doc(p(t("## a"))), "\\## a"],
    ["seven number signs", doc(p(t("####### a"))), "####### a"],
    ["leading number and dot", doc(p(t("1. a"))), "1\\. a"],
    ["leading number and parenthesis", doc(p(t("1) a"))), "1\\) a"],
    ["dot without a space", doc(p(t("1.5 a"))), "1.5 a"],
    [
      "block-start escapes only in the first text",
      doc(p(t("a "), t("- b"))),
      "a - b",
    ],
    ["no block-start escapes inside a mark", doc(p(t("- a", bold))), "**- a**"],
    [
      "line starts after hard breaks",
      doc(p(t("a"), br, t("- b"), br, t("1. c"), br, t("# d"), br, t("==="))),
      "a\\\n\\- b\\\n1\\. c\\\n\\# d\\\n\\===",
    ],
    [
      "mark opened after a hard break",
      doc(p(t("a"), br, t("- b", bold))),
      "a\\\n**- b**",
    ],
    ["list item text", doc(bullets(true, li("# a"))), "- \\# a"],
    ["leading blank", doc(p(t(" a"))), " a"],
    ["three leading blanks", doc(p(t("   a"))), "   a"],
    ["four leading blanks", doc(p(t("    not code"))), "&#32;   not code"],
    ["leading tab", doc(p(t("\tnot code"))), "&#9;not code"],
    ["leading blank before a dash", doc(p(t(" - a"))), " \\- a"],
    ["leading blanks before a number sign", doc(p(t("  # a"))), "  \\# a"],
    ["leading blanks before a mark", doc(p(t("    b", bold))), "&#32;   **b**"],
    [
      "leading blanks after a hard break",
      doc(p(t("a"), br, t("  - b"))),
      "a\\\n  \\- b",
    ],
    [
      "four leading blanks after a hard break",
      doc(p(t("a"), br, t("    b"))),
      "a\\\n&#32;   b",
    ],
    [
      "leading blanks in a list item",
      doc(bullets(true, li("     x"))),
      "- &#32;    x",
    ],
    ["leading blanks in a quote", doc(quote(p(t("    x")))), "> &#32;   x"],
    [
      "the welcome space's task list",
      doc(
        tasks(
          task(true, p(t(" Write Markdown"))),
          task(true, p(t(" Check off tasks"))),
          task(false, p(t(" Add more later"))),
          task(false, p(t(" Share your ideas"))),
        ),
      ),
      "- [x]  Write Markdown\n\n- [x]  Check off tasks\n\n- [ ]  Add more later\n\n- [ ]  Share your ideas",
    ],
  ],
  tables: [
    [
      "regular table",
      doc(
        table(
          row(th(p(t("h1"))), th(p(t("h2")))),
          row(td(p(t("a"))), td(p(t("b")))),
        ),
      ),
      "| h1 | h2 |\n| --- | --- |\n| a | b |",
    ],
    [
      "pipe in a cell",
      doc(table(row(th(p(t("a|b")))), row(td(p(t("x|y", inlineCode)))))),
      "| a\\|b |\n| --- |\n| `x\\|y` |",
    ],
    [
      "blank cell",
      doc(
        table(row(th(p(t("h"))), th(p(t(" ")))), row(td(p()), td(p(t("b"))))),
      ),
      "| h |  |\n| --- | --- |\n|  | b |",
    ],
    [
      "hard break in a cell",
      doc(table(row(th(p(t("a"), br, t("b")))))),
      "| a<br>b |\n| --- |",
    ],
    [
      "block-start escapes in a cell",
      doc(table(row(th(p(t("- a")))))),
      "| \\- a |\n| --- |",
    ],
    [
      "leading blanks in a cell",
      doc(table(row(th(p(t("    a")))))),
      "|     a |\n| --- |",
    ],
    [
      "table followed by a paragraph",
      doc(table(row(th(p(t("h"))))), p(t("after"))),
      "| h |\n| --- |\n\nafter",
    ],
    [
      "table in a quote",
      doc(quote(table(row(th(p(t("h")))), row(td(p(t("a"))))), p(t("b")))),
      "> | h |\n> | --- |\n> | a |\n>\n> b",
    ],
  ],
  layout: [
    ["empty document", doc(p()), ""],
    [
      "blocks separated by one empty line",
      doc(h(1, t("a")), p(t("b")), hr),
      "# a\n\nb\n\n---",
    ],
    [
      "empty paragraphs write nothing",
      doc(p(t("a")), p(), p(), p(t("b")), p()),
      "a\n\nb",
    ],
    ["leading empty paragraphs", doc(p(), p(), p(t("a"))), "\na"],
    ["only empty paragraphs", doc(p(), p()), ""],
    [
      "two bullet lists",
      doc(bullets(true, li("a")), bullets(true, li("b"))),
      "- a\n\n\n- b",
    ],
    [
      "two task lists",
      doc(tasks(task(false, p(t("a")))), tasks(task(true, p(t("b"))))),
      "- [ ] a\n\n\n- [x] b",
    ],
    [
      "three ordered lists",
      doc(
        ordered(1, true, li("a")),
        ordered(1, true, li("b")),
        ordered(1, true, li("c")),
      ),
      "1. a\n\n\n1) b\n\n\n1. c",
    ],
    [
      "ordered lists apart",
      doc(ordered(1, true, li("a")), p(t("x")), ordered(1, true, li("b"))),
      "1. a\n\nx\n\n1. b",
    ],
    [
      "bullet and ordered list",
      doc(bullets(true, li("a")), ordered(1, true, li("b"))),
      "- a\n\n1. b",
    ],
    [
      "nested ordered lists alternate",
      doc(
        bullets(
          true,
          item(p(t("a")), ordered(1, true, li("b")), ordered(1, true, li("c"))),
        ),
      ),
      "- a\n  1. b\n\n\n  1) c",
    ],
    [
      "quote in a list",
      doc(bullets(true, item(p(t("a")), quote(p(t("q")))))),
      "- a\n\n  > q",
    ],
    [
      "tight list with a quote in an item",
      doc(bullets(true, item(p(t("a")), quote(p(t("q")))), li("b"))),
      "- a\n\n  > q\n\n- b",
    ],
    [
      "tight ordered list with code in an item",
      doc(ordered(1, true, item(p(t("a")), code("x")), li("b"))),
      "1. a\n\n   ```\n   x\n   ```\n\n2. b",
    ],
    [
      "tight list with lists in its items",
      doc(bullets(true, item(p(t("a")), bullets(true, li("x"))), li("b"))),
      "- a\n  - x\n- b",
    ],
    [
      "items beginning with an empty paragraph",
      doc(
        bullets(
          true,
          item(p(), p(t("a"))),
          item(p(), code("x")),
          item(p(), bullets(true, li("y"))),
        ),
      ),
      "- a\n- ```\n  x\n  ```\n- - y",
    ],
    [
      "item beginning with an empty paragraph and a rule",
      doc(bullets(true, item(p(), hr))),
      "- \n\n  ---",
    ],
  ],
};

describe.each(Object.entries(cases))("Markdown output: %s", (_, rows) => {
  it.each(rows)("%s", (__, content, expected) => {
    expect(markdownOf(content)).toBe(expected);
  });
});

describe("Markdown output of irregular tables", () => {
  it.each([
    [
      "first row not all header cells",
      table(
        row(th(p(t("h"))), td(p(t("x")))),
        row(td(p(t("a"))), td(p(t("b")))),
      ),
    ],
    ["header cell in the body", table(row(th(p(t("h")))), row(th(p(t("a")))))],
    [
      "merged cell",
      table(row(spanning(th(p(t("h"))), 2)), row(td(p(t("a"))), td(p(t("b"))))),
    ],
    ["cell with two blocks", table(row(th(p(t("h")), p(t("i")))))],
    ["cell holding a list", table(row(th(bullets(true, li("h")))))],
  ])("%s is written as HTML", (_, irregular) => {
    const markdown = markdownOf(doc(irregular, p(t("after"))));
    const [html, after] = markdown.split("\n\n");
    expect(after).toBe("after");
    expect(html).toMatch(/^<table[^>]*>\n<colgroup>.*<\/tbody>\n<\/table>$/s);
    expect(html).not.toContain("| ");
  });

  it("keeps the HTML of a nested table on the quote's line", () => {
    const markdown = markdownOf(doc(quote(table(row(td(p(t("a"))))))));
    expect(markdown).toMatch(
      /^> <table[^>]*><colgroup>.*<td[^>]*><p>a<\/p><\/td><\/tr><\/tbody><\/table>$/,
    );
  });
});

describe("Markdown output read back", () => {
  const readBack = (content) => createTestEditor(markdownOf(content)).getJSON();

  it.each([
    ["heading ending in number signs", doc(h(2, t("foo ##")))],
    ["heading of number signs", doc(h(2, t("# #")))],
    ["code in an irregular table", doc(table(row(td(code("a\n\n b\n")))))],
    [
      "code in an irregular table in a quote",
      doc(quote(table(row(td(code("a\n\nb"))))), p(t("after"))),
    ],
    [
      "tight lists with lists in their items",
      doc(bullets(true, item(p(t("a")), ordered(1, true, li("x"))), li("b"))),
    ],
  ])("%s is the same document", (_, content) => {
    expect(readBack(content)).toEqual(createTestEditor(content).getJSON());
  });

  it.each([
    [
      "leading blanks",
      doc(
        p(t("    a")),
        p(t(" - b")),
        p(t("\tc")),
        p(t("d"), br, t("    e")),
        bullets(true, li("     f")),
      ),
      doc(
        p(t("a")),
        p(t("- b")),
        p(t("c")),
        p(t("d"), br, t("e")),
        bullets(true, li("f")),
      ),
    ],
    ["link address", doc(p(t("a", link("`")))), doc(p(t("a", link("%60"))))],
    [
      "tight list with a quote in an item",
      doc(bullets(true, item(p(t("a")), quote(p(t("q")))), li("b"))),
      doc(bullets(false, item(p(t("a")), quote(p(t("q")))), li("b"))),
    ],
  ])("%s reads back as Markdown input makes it", (_, content, expected) => {
    expect(readBack(content)).toEqual(createTestEditor(expected).getJSON());
  });
});
