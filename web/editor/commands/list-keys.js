import { withReplacedExtensions } from "../schema/kit-extensions.js";

const ITEM_TYPES = new Set(["listItem", "taskItem"]);

function holdsNestedItem(item) {
  let nested = false;
  item.descendants((node) => {
    if (ITEM_TYPES.has(node.type.name)) nested = true;
  });
  return nested;
}

/**
 * At the start of an item's first block, joins the item with the item before it, unless that
 * item holds a nested list (then the list keymap lifts the item instead).
 */
function joinWithItemBefore(editor) {
  const { selection } = editor.state;
  const { $from } = selection;
  if (!selection.empty || $from.parentOffset !== 0 || $from.depth < 3)
    return false;
  const itemDepth = $from.depth - 1;
  if (
    !ITEM_TYPES.has($from.node(itemDepth).type.name) ||
    $from.index(itemDepth) !== 0
  ) {
    return false;
  }
  const itemIndex = $from.index(itemDepth - 1);
  if (itemIndex === 0) return false;
  const itemBefore = $from.node(itemDepth - 1).child(itemIndex - 1);
  if (holdsNestedItem(itemBefore)) return false;
  return editor.commands.joinItemBackward();
}

function withEditorBindings(listKeymap) {
  return listKeymap.extend({
    addKeyboardShortcuts() {
      // Tab is left to the items' own bindings (nesting list items); everywhere else the web
      // view moves the focus.
      const { Tab, ...bindings } = this.parent();
      const backspace = (props) =>
        props.editor.commands.undoInputRule() ||
        joinWithItemBefore(props.editor) ||
        bindings.Backspace(props);
      return { ...bindings, Backspace: backspace, "Mod-Backspace": backspace };
    },
  });
}

/** The kit with its list keymap adjusted to the editor's Backspace and Tab behaviour. */
export function withEditorListKeys(kit) {
  return withReplacedExtensions(kit, { listKeymap: withEditorBindings });
}
