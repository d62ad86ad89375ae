import { invoke } from "./bridge.js";

/**
 * @typedef {{ id: number, savedAt: number, size: number, wordsAdded: number, wordsRemoved: number }} SpaceVersion
 * A kept version of a space: `savedAt` in milliseconds since 1970, `size` in bytes of the
 * file's text, and the words of its plain text added and removed against the version before.
 * @typedef {{ id: number, name: string, deletedAt: number, size: number }} DeletedSpace
 */

/**
 * The kept versions of the space whose file is `path`, newest first; none when it has no
 * history. The host first records every save it has been handed, so the newest is the last save.
 * @param {string} path
 * @returns {Promise<SpaceVersion[]>}
 */
export function listVersions(path) {
  return invoke("history_versions", { path });
}

/**
 * The whole text of the space file as it was in the version `id`.
 * @param {number} id
 * @returns {Promise<string>}
 */
export function readVersionText(id) {
  return invoke("history_version_text", { id });
}

/**
 * The deleted spaces whose last text is kept, the most recently deleted first.
 * @returns {Promise<DeletedSpace[]>}
 */
export function listDeletedSpaces() {
  return invoke("deleted_spaces", {});
}

/**
 * Writes the deleted space `id` back as the space file `path`, which must not be there yet, and
 * resolves with the new file's status.
 * @param {number} id
 * @param {string} path
 * @returns {Promise<import("./files.js").FileStatus>}
 */
export function restoreDeletedSpace(id, path) {
  return invoke("restore_deleted_space", { id, path });
}

/**
 * Removes the deleted space `id` and all its versions for good.
 * @param {number} id
 * @returns {Promise<null>}
 */
export function forgetDeletedSpace(id) {
  return invoke("forget_deleted_space", { id });
}
