import { exists, rename } from "$host";
import { isValidSpaceName } from "$storage/space-name.js";
import { spaceFilePath } from "$storage/spaces.js";
import { renameSpaceFile } from "./space-file.js";

/**
 * Gives the open space a new name. Does nothing for a refused name, stops
 * when the space's edits could not be written first, and refuses a name
 * that another space bears. The file is renamed between writes, so a save
 * made meanwhile reaches the renamed file.
 * @param {{
 *   file: import("./space-file.js").SpaceFile,
 *   newName: string,
 *   flush: () => Promise<boolean>,
 *   writer: { run: <R>(operation: () => Promise<R>) => Promise<R> },
 *   onRenamed: (newName: string) => void,
 * }} request
 */
export async function renameSpace({ file, newName, flush, writer, onRenamed }) {
  if (!isValidSpaceName(newName) || !(await flush())) {
    return;
  }
  const newPath = spaceFilePath(newName);
  try {
    const renamed = await writer.run(async () => {
      if (await exists(newPath)) {
        return false;
      }
      await rename(file.path, newPath);
      renameSpaceFile(file, newName);
      return true;
    });
    if (!renamed) {
      alert(`A space with the name "${newName}" already exists.`);
      return;
    }
  } catch (error) {
    console.error("Error renaming space:", error);
    alert("Error renaming space");
    return;
  }
  onRenamed(newName);
}
