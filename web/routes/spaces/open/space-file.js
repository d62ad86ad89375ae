import { writeTextFile } from "$host";
import { spaceFilePath } from "$storage/spaces.js";

const BACKUP_SUFFIX = ".bak";

/**
 * The file of one opened space. Saves carry this handle rather than a path,
 * so a save still waiting when the space is renamed reaches the renamed file.
 * @param {string} name
 */
export function createSpaceFile(name) {
  return {
    name,
    path: spaceFilePath(name),
    /** @type {string | null} text the editor could not read, kept before the first save */
    unreadableText: null,
    removed: false,
  };
}

/** @typedef {ReturnType<typeof createSpaceFile>} SpaceFile */

/** @param {SpaceFile} file @param {string} newName */
export function renameSpaceFile(file, newName) {
  file.name = newName;
  file.path = spaceFilePath(newName);
}

/**
 * The backup beside a space file: its name ends in ".json.bak", so no
 * listing takes it for a space.
 * @param {SpaceFile} file
 */
export function backupPath(file) {
  return `${file.path}${BACKUP_SUFFIX}`;
}

/**
 * Writes a space's document text to its file. When the editor could not read
 * the file, its original text is first copied to the backup, so the save does
 * not destroy it. Nothing is written to a removed space.
 * @param {SpaceFile} file
 * @param {string} text
 */
export async function writeSpaceFile(file, text) {
  if (file.removed) {
    return;
  }
  if (file.unreadableText !== null) {
    const backup = backupPath(file);
    await writeTextFile(backup, file.unreadableText);
    file.unreadableText = null;
    console.warn(
      `The space "${file.name}" could not be read as a document; its original text is kept in ${backup}`,
    );
  }
  await writeTextFile(file.path, text);
}
