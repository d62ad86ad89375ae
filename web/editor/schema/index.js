import StarterKit from "@tiptap/starter-kit";
import { ListKit } from "@tiptap/extension-list";
import { TableKit } from "@tiptap/extension-table";
import Link from "@tiptap/extension-link";
import { withReplacedExtensions } from "./kit-extensions.js";
import { withStoredLinkAttributes } from "./link.js";
import { withStoredOrderedListParsing } from "./ordered-list.js";
import { withStoredCellAttributes } from "./table-cell.js";

// The kits and the link extension with their schema cut to the stored
// document format. Both kits bring an ordered list and the starter kit brings
// a second link; the schema merges the attributes of same-named extensions,
// so every copy gets the same changes.

export const StoredStarterKit = withReplacedExtensions(StarterKit, {
  link: withStoredLinkAttributes,
  orderedList: withStoredOrderedListParsing,
});

export const StoredListKit = withReplacedExtensions(ListKit, {
  orderedList: withStoredOrderedListParsing,
});

export const StoredTableKit = withReplacedExtensions(TableKit, {
  tableCell: (cell) => withStoredCellAttributes(cell, "td"),
  tableHeader: (header) => withStoredCellAttributes(header, "th"),
});

export const StoredLink = withStoredLinkAttributes(Link);
