import { listSpaces } from "$storage/spaces.js";

/**
 * The spaces to show, newest first; none when they cannot be listed, with
 * the failure written to the console.
 */
export async function loadSpaces() {
  try {
    return await listSpaces();
  } catch (error) {
    console.log(String(error));
    return [];
  }
}
