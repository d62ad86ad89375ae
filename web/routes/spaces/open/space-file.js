import { exists, writeTextFile } from "$host";
import { spaceFilePath } from "$storage/spaces.js";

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
 * The backups beside a space file: "<name>.json.bak", then "<name>.json.2.bak"
 * and so on. Their names end in ".bak", so no listing takes them for spaces.
 * @param {SpaceFile} file
 * @param {number} copy
 */
function backupPath(file, copy) {
  return copy === 1 ? `${file.path}.bak` : `${file.path}.${copy}.bak`;
}

/**
 * Copies the text the editor could not read to the first backup name not
 * taken yet, so an earlier backup of the same space is never replaced.
 * @param {SpaceFile} file
 */
async function keepUnreadableText(file) {
  let copy = 1;
  while (await exists(backupPath(file, copy))) {
    copy += 1;
  }
  const backup = backupPath(file, copy);
  await writeTextFile(backup, file.unreadableText);
  return backup;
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
    const backup = await keepUnreadableText(file);
    file.unreadableText = null;
    console.warn(
      `The space "${file.name}" could not be read as a document; its original text is kept in ${backup}`,
    );
  }
  await writeTextFile(file.path, text);
}
