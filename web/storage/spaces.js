import { readDir, stat } from "$host";
import { PUBLIC_SPACES_DIRECTORY_PATH } from "./directories.js";

const SPACE_FILE_SUFFIX = ".json";

/**
 * @typedef {{ mtime: Date | null, size: number }} SpaceMeta
 * @typedef {{ name: string, meta: SpaceMeta }} ListedSpace
 */

/** The path of a space's file, relative to the documents directory. */
export function spaceFilePath(name) {
  return `${PUBLIC_SPACES_DIRECTORY_PATH}/${name}${SPACE_FILE_SUFFIX}`;
}

/** Modification time in milliseconds since 1970, 0 when there is none. */
function modifiedAt(space) {
  return space.meta.mtime?.getTime() ?? 0;
}

/**
 * Every space in the spaces directory, newest first; spaces with equal times keep the host's
 * order. Rejects when the directory or any one space file cannot be examined.
 * @returns {Promise<ListedSpace[]>}
 */
export async function listSpaces() {
  const entries = await readDir(PUBLIC_SPACES_DIRECTORY_PATH);
  const names = entries
    .filter((entry) => entry.isFile && entry.name.endsWith(SPACE_FILE_SUFFIX))
    .map((entry) => entry.name.slice(0, -SPACE_FILE_SUFFIX.length));
  const stats = await Promise.all(
    names.map((name) => stat(spaceFilePath(name))),
  );
  const spaces = names.map((name, index) => ({
    name,
    meta: {
      mtime: stats[index].mtime === null ? null : new Date(stats[index].mtime),
      size: stats[index].size,
    },
  }));
  return spaces.sort((a, b) => modifiedAt(b) - modifiedAt(a));
}
