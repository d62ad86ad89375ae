import { normalizeLinkUrl } from "./link-url.js";

export const LINK_PROMPT = "Enter URL";
export const INVALID_URL_ALERT = "Please enter a valid URL.";

/**
 * Removes the link at the selection when there is one; otherwise asks for an
 * address and links the selection to it.
 * @param {import("@tiptap/core").Editor} editor
 * @param {boolean} linkSelected
 * @param {{ prompt: (message: string) => string | null, alert: (message: string) => void }} dialogs
 */
export function runLinkAction(editor, linkSelected, dialogs) {
  if (linkSelected) {
    editor.chain().focus().unsetLink().run();
    return;
  }
  const answer = dialogs.prompt(LINK_PROMPT);
  if (!answer) {
    return;
  }
  const href = normalizeLinkUrl(answer);
  if (href === null) {
    dialogs.alert(INVALID_URL_ALERT);
    return;
  }
  editor.chain().focus().setLink({ href }).run();
}
