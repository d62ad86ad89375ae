import { exists } from "$host";
import { PUBLIC_SPACES_DIRECTORY_PATH } from "$storage/directories.js";

/**
 * Where the window goes from the root page: the spaces list once the spaces
 * directory exists (whatever it holds), the welcome page otherwise.
 */
export async function startPagePath() {
  const hasSpacesDirectory = await exists(PUBLIC_SPACES_DIRECTORY_PATH);
  return hasSpacesDirectory ? "/spaces" : "/welcome";
}
