import { remove } from "$host";

/**
 * Deletes the open space once its edits are on disk and the user agrees.
 * Stops without a word when the edits could not be written.
 * @param {{
 *   file: import("./space-file.js").SpaceFile,
 *   flush: () => Promise<boolean>,
 *   writer: { run: <R>(operation: () => Promise<R>) => Promise<R> },
 *   onDeleted: () => void,
 * }} request
 */
export async function deleteSpace({ file, flush, writer, onDeleted }) {
  if (!(await flush())) {
    return;
  }
  if (!confirm(`Are you sure you want to delete the space "${file.name}"?`)) {
    return;
  }
  try {
    await writer.run(async () => {
      await remove(file.path);
      file.removed = true;
    });
  } catch (error) {
    console.error("Error deleting space:", error);
    alert("Error deleting space");
    return;
  }
  onDeleted();
}
