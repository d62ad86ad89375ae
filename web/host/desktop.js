import { invoke } from "./bridge.js";

/**
 * Opens the system file manager on the folder holding the item, with the item selected.
 * @param {string} absolutePath
 */
export function revealItemInDir(absolutePath) {
  return invoke("reveal_item_in_dir", { paths: [absolutePath] });
}

/**
 * Opens an http, https, mailto or tel address with the system's default handler.
 * @param {string} url
 */
export function openUrl(url) {
  return invoke("open_url", { url });
}
