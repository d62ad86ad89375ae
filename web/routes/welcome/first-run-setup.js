import { exists, writeTextFile } from "$host";
import { PUBLIC_SPACES_DIRECTORY_PATH } from "$storage/directories.js";
import { ensureDirectory } from "$storage/ensure-directory.js";
import { spaceFilePath } from "$storage/spaces.js";
import { seedDocumentText } from "../seed-document.js";

const WELCOME_SPACE_NAME = "Welcome 🎉";
// The documents directory itself: a home without one still gets its first run.
const DOCUMENTS_DIRECTORY_PATH = "";
const PRODUCT_DIRECTORY_PATH = PUBLIC_SPACES_DIRECTORY_PATH.slice(
  0,
  PUBLIC_SPACES_DIRECTORY_PATH.lastIndexOf("/"),
);

/**
 * Makes the documents, product and spaces directories when missing and writes the
 * welcome space with the seed document, unless a welcome space is there
 * already: the page can be reached again through the history after the user
 * edited it, and that content is kept. Failures are left to the caller.
 */
async function setUpFirstRun() {
  await ensureDirectory(DOCUMENTS_DIRECTORY_PATH);
  await ensureDirectory(PRODUCT_DIRECTORY_PATH);
  await ensureDirectory(PUBLIC_SPACES_DIRECTORY_PATH);
  const welcomePath = spaceFilePath(WELCOME_SPACE_NAME);
  if (!(await exists(welcomePath))) {
    await writeTextFile(welcomePath, seedDocumentText());
  }
}

/**
 * The "Get started" action: the first-run set-up, then `openSpaces`. A click
 * while a run is under way does nothing; after a failure the next click
 * starts again from the beginning.
 * @param {() => unknown} openSpaces
 * @returns {() => Promise<void>}
 */
export function createGetStarted(openSpaces) {
  let busy = false;
  return async function getStarted() {
    if (busy) {
      return;
    }
    busy = true;
    try {
      await setUpFirstRun();
      await openSpaces();
    } finally {
      busy = false;
    }
  };
}
