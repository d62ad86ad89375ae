import { invoke } from "./bridge.js";

/**
 * Opens the host's key-value settings store kept in `fileName` in the
 * application data directory.
 * @param {string} fileName
 */
export async function loadStore(fileName) {
  const rid = await invoke("store_load", { path: fileName });
  return {
    /** @param {string} key @returns {Promise<unknown>} */
    get: (key) => invoke("store_get", { rid, key }),
    /** @param {string} key @param {unknown} value */
    set: (key, value) => invoke("store_set", { rid, key, value }),
    save: () => invoke("store_save", { rid }),
  };
}
