import { withReplacedExtensions } from "../schema/kit-extensions.js";

/**
 * Backspace at the start of a code block, or in an empty one, turns it into a
 * paragraph, wherever the code block stands in the document.
 */
function codeBlockStartBackspace({ editor }) {
  const { empty, $anchor } = editor.state.selection;
  if (!empty || $anchor.parent.type.name !== "codeBlock") return false;
  if ($anchor.parentOffset > 0 && $anchor.parent.textContent.length > 0) {
    return false;
  }
  return editor.commands.clearNodes();
}

function withBlockStartBackspace(codeBlock) {
  return codeBlock.extend({
    addKeyboardShortcuts() {
      return { ...this.parent(), Backspace: codeBlockStartBackspace };
    },
  });
}

/** The kit with its code block's Backspace measured from the block's start. */
export function withCodeBlockKeys(kit) {
  return withReplacedExtensions(kit, { codeBlock: withBlockStartBackspace });
}
