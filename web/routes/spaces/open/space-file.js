import {
  exists,
  FileChangedElsewhereError,
  FileReadOnlyError,
  isSameVersion,
  readTextFile,
  stat,
  writeBackup,
  writeTextFile,
  writeTextFileInPieces,
} from "$host";
import { spaceFilePath } from "$storage/spaces.js";
import { changedElsewhereName } from "./changed-elsewhere-name.js";
import { saveStatus } from "./save-status.svelte.js";

/**
 * @typedef {{ status: import("$host/files.js").FileStatus | null, text: string }} FileState
 * What the file held when this program last read or wrote it, and the
 * status the host told then; a status of null makes the next look compare
 * the text, and the next write replace the file whatever its state.
 */

/**
 * The file of one opened space. Saves carry this handle rather than a path,
 * so a save still waiting when the space is renamed reaches the renamed file.
 * @param {string} name
 */
export function createSpaceFile(name) {
  return {
    name,
    path: spaceFilePath(name),
    /** @type {string | null} text the editor did not take as it was, kept before the first save */
    originalText: null,
    /** @type {FileState | null} null until the file has been read */
    lastSeen: null,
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
 * @param {import("$host/files.js").FileStatus | null} status
 * @param {string} text
 * @returns {FileState}
 */
function fileState(status, text) {
  return { status, text };
}

/**
 * Reads a space's file and remembers what it held. The file is examined
 * before it is read, so a change made in between shows at the next look.
 * @param {SpaceFile} file
 */
export async function readSpaceFile(file) {
  const [status, text] = await Promise.allSettled([
    stat(file.path),
    readTextFile(file.path),
  ]);
  if (text.status === "rejected") {
    throw text.reason;
  }
  file.lastSeen = fileState(
    status.status === "fulfilled" ? status.value : null,
    text.value,
  );
  return text.value;
}

/**
 * Looks whether another program has changed the space's file since this
 * program last read or wrote it: the same size, times and identity mean no
 * change, and otherwise the text decides. Gives the file's new text and
 * status, or null when it is unchanged or gone.
 * @param {SpaceFile} file
 */
export async function findOutsideChange(file) {
  const seen = file.lastSeen;
  if (seen === null) {
    return null;
  }
  const [present, status] = await Promise.allSettled([
    exists(file.path),
    stat(file.path),
  ]);
  if (present.status === "fulfilled" && !present.value) {
    return null;
  }
  if (status.status === "rejected") {
    throw status.reason;
  }
  if (seen.status !== null && isSameVersion(status.value, seen.status)) {
    return null;
  }
  const text = await readTextFile(file.path);
  if (text === seen.text) {
    file.lastSeen = fileState(status.value, text);
    return null;
  }
  return fileState(status.value, text);
}

/**
 * The first of `candidate(1)`, `candidate(2)`, ... for which `pathOf` gives
 * a path where nothing is yet.
 * @param {(copy: number) => string} candidate
 * @param {(candidate: string) => string} [pathOf]
 */
async function firstFree(candidate, pathOf = (path) => path) {
  let copy = 1;
  while (await exists(pathOf(candidate(copy)))) {
    copy += 1;
  }
  return candidate(copy);
}

/**
 * Copies the text the editor did not take as it was beside the space, under
 * the first backup name not taken yet, so an earlier backup of the same
 * space is never replaced. Gives the backup's path.
 * @param {SpaceFile} file
 */
async function keepOriginalText(file) {
  const name = await writeBackup(file.path, file.originalText ?? "");
  return `${file.path.slice(0, file.path.lastIndexOf("/") + 1)}${name}`;
}

/**
 * Keeps the text another program wrote to the space's file as a new space
 * beside it, and says so in the log and on the page.
 * @param {SpaceFile} file
 * @param {string} text
 */
async function keepOutsideVersion(file, text) {
  const baseName = changedElsewhereName(file.name, new Date());
  const copyName = await firstFree(
    (copy) => (copy === 1 ? baseName : `${baseName} ${copy}`),
    spaceFilePath,
  );
  await writeTextFile(spaceFilePath(copyName), text);
  console.warn(
    `The space "${file.name}" was changed by another program while it was being edited; that version is kept as the space "${copyName}"`,
  );
  saveStatus.keptVersion = { space: file.name, copy: copyName };
}

/**
 * A file state whose text is joined from its pieces only when a look at the
 * file needs it, which is rare: only after the file's state changed.
 * @param {import("$host/files.js").FileStatus} status
 * @param {string[]} pieces
 * @returns {FileState}
 */
function writtenState(status, pieces) {
  let text = null;
  return {
    status,
    get text() {
      text ??= pieces.join("");
      return text;
    },
  };
}

/**
 * Keeps the version another program wrote since this program last looked
 * as a space of its own, unless it holds the very text being saved.
 * @param {SpaceFile} file
 * @param {Iterable<string>} pieces
 */
async function keepOutsideChange(file, pieces) {
  const outside = await findOutsideChange(file);
  if (outside !== null) {
    if (outside.text !== [...pieces].join("")) {
      await keepOutsideVersion(file, outside.text);
    }
    file.lastSeen = outside;
  }
}

/**
 * Writes the text over the file as this program last saw it, and remembers
 * what the host tells of the file written. Refused with a
 * FileChangedElsewhereError when another program changed the file since.
 * @param {SpaceFile} file
 * @param {Iterable<string>} pieces
 */
async function writeOverLastSeen(file, pieces) {
  const written = await writeTextFileInPieces(
    file.path,
    pieces,
    file.lastSeen?.status ?? null,
  );
  file.lastSeen = writtenState(written.status, written.pieces);
}

/**
 * Writes a space's document text to its file. The write carries the file's
 * status as this program last saw it, and the host refuses it when another
 * program has changed the file since: that version is then kept as a space
 * of its own and the text written again. Only a file whose status could not
 * be told is looked at before the write. Text the editor did not take as it
 * was is first copied to the backup, so the save destroys neither. Nothing is written to a removed space, nor to a
 * read-only one ("<name> is read-only"). The text may come whole or in
 * pieces; pieces are written as they come and joined only when another
 * program's version has to be compared with them.
 * @param {SpaceFile} file
 * @param {string | Iterable<string>} text
 */
export async function writeSpaceFile(file, text) {
  if (file.removed) {
    return;
  }
  const pieces = typeof text === "string" ? [text] : text;
  if (file.lastSeen !== null && file.lastSeen.status === null) {
    await keepOutsideChange(file, pieces);
  }
  if (file.originalText !== null) {
    const backup = await keepOriginalText(file);
    file.originalText = null;
    console.warn(
      `The space "${file.name}" was not a stored document; its original text is kept in ${backup}`,
    );
  }
  try {
    await writeOverLastSeen(file, pieces);
  } catch (error) {
    if (!(error instanceof FileChangedElsewhereError)) {
      throw asSaveFailure(file, error);
    }
    await keepOutsideChange(file, pieces);
    await writeOverLastSeen(file, pieces).catch((again) => {
      throw asSaveFailure(file, again);
    });
  }
}

/**
 * A failed save's error as the page tells it.
 * @param {SpaceFile} file
 * @param {unknown} error
 */
function asSaveFailure(file, error) {
  return error instanceof FileReadOnlyError
    ? new Error(`${file.name} is read-only`, { cause: error })
    : error;
}
