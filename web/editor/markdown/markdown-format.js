import { Extension } from "@tiptap/core";
import markdownit from "markdown-it";
import { openItemsWithParagraph } from "./list-item-start.js";
import { dropOpeningNewlines } from "./opening-newlines.js";
import { serializeMarkdown } from "./serialize-markdown.js";
import { markTightLists } from "./tight-lists-rule.js";

/**
 * Gives the editor the program's own Markdown output, used by
 * `storage.markdown.getMarkdown` and for the text copied or cut from the
 * editor, and adjusts the markdown extension's input. Must come after the
 * markdown extension.
 */
export const MarkdownFormat = Extension.create({
  name: "markdownFormat",
  priority: 40,

  addStorage() {
    return {
      markdown: {
        parse: {
          setup: markTightLists,
          updateDOM(element) {
            openItemsWithParagraph(element);
            dropOpeningNewlines(element);
          },
        },
      },
    };
  },

  onBeforeCreate() {
    const markdown = this.editor.storage.markdown;
    markdown.serializer = { serialize: serializeMarkdown };
    markdown.getMarkdown = () => serializeMarkdown(this.editor.state.doc);
    useEachPluginOnce(markdown.parser);
  },
});

/**
 * The markdown extension hands its markdown-it instance to the plugins'
 * set-up on every parse, which would add their rules again each time. The
 * parser gets a fresh instance on which a plugin is applied only once.
 */
function useEachPluginOnce(parser) {
  const { html, linkify, breaks } = parser.md.options;
  const md = parser.withPatchedRenderer(markdownit({ html, linkify, breaks }));
  const applied = new Set();
  const use = md.use.bind(md);
  md.use = (plugin, ...options) => {
    if (!applied.has(plugin)) {
      applied.add(plugin);
      use(plugin, ...options);
    }
    return md;
  };
  parser.md = md;
}
