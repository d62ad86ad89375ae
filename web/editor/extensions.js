import StarterKit from "@tiptap/starter-kit";
import { ListKit } from "@tiptap/extension-list";
import { TableKit } from "@tiptap/extension-table";
import TextAlign from "@tiptap/extension-text-align";
import Link from "@tiptap/extension-link";
import { Placeholder } from "@tiptap/extensions";
import { Markdown } from "tiptap-markdown";

export const PLACEHOLDER_TEXT = "Write something ...";

/**
 * The editor's extensions in their fixed order. `link` and `paragraph` run
 * first and `markdown` last through their priorities, which also fixes the
 * order of marks in the stored JSON.
 */
export function createExtensions() {
  return [
    StarterKit.configure({ trailingNode: false }),
    Markdown.configure({ transformPastedText: true, transformCopiedText: true }),
    Placeholder.configure({ placeholder: PLACEHOLDER_TEXT, showOnlyWhenEditable: true }),
    ListKit,
    TableKit.configure({ table: { resizable: true } }),
    TextAlign.configure({ types: ["heading", "paragraph"], alignments: ["left", "right"] }),
    Link.configure({ openOnClick: false, enableClickSelection: true, defaultProtocol: "https" }),
  ];
}
