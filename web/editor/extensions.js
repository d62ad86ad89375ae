import { Placeholder } from "@tiptap/extensions";
import { Markdown } from "tiptap-markdown";
import { MarkdownFormat } from "./markdown/markdown-format.js";
import {
  StoredLink,
  StoredListKit,
  StoredStarterKit,
  StoredTableKit,
} from "./schema/index.js";
import { StoredTextAlign } from "./schema/text-align.js";
import { withEditorListKeys } from "./commands/list-keys.js";
import { withCodeBlockKeys } from "./commands/code-block-keys.js";
import { InSpaceSearch } from "./search/in-space-search.js";
import { isAllowedUri, shouldAutoLink } from "./commands/link-addresses.js";
import { InitialViewAttributes } from "./performance/initial-view-attributes.js";
import { ScrollAnchor } from "./performance/scroll-anchor.js";
import { OffscreenBlocks } from "./performance/offscreen-blocks.js";

const PLACEHOLDER_TEXT = "Write something ...";

/**
 * The editor's extensions in their fixed order. `link` and `paragraph` run
 * first and `markdown` last through their priorities, which also fixes the
 * order of marks in the stored JSON.
 */
export function createExtensions() {
  return [
    withCodeBlockKeys(withEditorListKeys(StoredStarterKit)).configure({
      trailingNode: false,
      link: { isAllowedUri, shouldAutoLink },
    }),
    Markdown.configure({
      transformPastedText: true,
      transformCopiedText: true,
    }),
    MarkdownFormat,
    Placeholder.configure({
      placeholder: PLACEHOLDER_TEXT,
      showOnlyWhenEditable: true,
    }),
    withEditorListKeys(StoredListKit),
    StoredTableKit.configure({ table: { resizable: true } }),
    StoredTextAlign.configure({
      types: ["heading", "paragraph"],
      alignments: ["left", "right"],
    }),
    StoredLink.configure({
      openOnClick: false,
      enableClickSelection: true,
      defaultProtocol: "https",
      isAllowedUri,
      shouldAutoLink,
    }),
    InSpaceSearch,
    InitialViewAttributes,
    ScrollAnchor,
    OffscreenBlocks,
  ];
}
