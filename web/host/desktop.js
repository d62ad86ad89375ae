import { invoke } from "./bridge.js";

/**
 * Opens the system file manager on the folder holding the item, with the item selected.
 * @param {string} absolutePath
 */
export function revealItemInDir(absolutePath) {
  return invoke("reveal_item_in_dir", { paths: [absolutePath] });
}
