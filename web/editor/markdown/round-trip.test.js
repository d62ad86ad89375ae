// @vitest-environment happy-dom
import { afterEach, expect, it } from "vitest";
import { destroyTestEditors, markdownOf } from "$testing/test-editor.js";

afterEach(destroyTestEditors);

const corpus = [
  "# Notes<br>second line\n\nPlain text with **bold**, *italic*, ~~struck~~, <u>underlined</u> and `code`.",
  "## Links\n\n[a site](https://example.org/path?q=1) and <https://example.org> and [**bold**](https://x.org)",
  "- one\n- two\n  - nested\n  - nested too\n- three",
  "1. first\n\n2. second\n\n   more of the second",
  " 9. nine\n10. ten",
  "0. zero\n1. one",
  "- [x] done\n\n- [ ] open",
  "1. a\n\n\n1) b\n\n\n1. c",
  "> quoted\n>\n> - list in a quote\n> - second",
  '```js\nconst a = "<b>";\n```\n\n````\n```\nfenced\n```\n````',
  "| Name | Value |\n| --- | --- |\n| a\\|b | `x\\|y` |\n|  | line<br>break |",
  "Escapes: \\* \\_ \\` \\\\ \\[x\\] \\~ &lt;tag&gt; snake_case\n\n\\- not a list\n\n1\\. not a list\n\n\\# not a heading",
  "first line\\\nsecond line\n\n---\n\nafter the rule",
  "not a list\\\n\\- after a break\\\n2\\. nor this\\\n\\===",
];

it.each(corpus)(
  "Markdown read and written again is unchanged: %j",
  (markdown) => {
    expect(markdownOf(markdown)).toBe(markdown);
  },
);
