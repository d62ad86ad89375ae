import { create, exists } from "$host";
import { isValidSpaceName } from "$storage/space-name.js";
import { spaceFilePath } from "$storage/spaces.js";

/**
 * Creates the empty file of a new space. The host never truncates a file that
 * is already there, so a taken name fails to create; the space of that name
 * is then opened as it is. Resolves whether a space of that name can be
 * opened now; other failures are swallowed.
 * @param {string} name
 */
async function makeSpaceFile(name) {
  const path = spaceFilePath(name);
  try {
    await create(path);
    return true;
  } catch {
    return exists(path).catch(() => false);
  }
}

/**
 * The list page's create action: for a name exactly as typed, creates the
 * space and then opens it. Does nothing for a refused name, or while an
 * earlier create is still under way.
 * @param {(name: string) => unknown} openSpace
 * @returns {(name: string) => Promise<void>}
 */
export function createSpaceCreator(openSpace) {
  let busy = false;
  return async function createSpace(name) {
    if (busy || !isValidSpaceName(name)) {
      return;
    }
    busy = true;
    try {
      if (await makeSpaceFile(name)) {
        await openSpace(name);
      }
    } finally {
      busy = false;
    }
  };
}
