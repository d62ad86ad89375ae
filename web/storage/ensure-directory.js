import { exists, mkdir } from "$host";

/** Makes the folder at `path` (relative to the documents folder) unless it is there. */
export async function ensureDirectory(path) {
  if (!(await exists(path))) {
    await mkdir(path);
  }
}
