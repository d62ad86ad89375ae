/**
 * Puts an earlier version of the open space in its editor. Once the version's text has been
 * read, the text shown now is saved, so that it is itself kept as a version; then the version's
 * text replaces the document as one edit that Undo takes back, and that edit is saved as any
 * other. Stops before anything changes when the text shown could not be saved. Resolves whether
 * the version is in the editor and on disk.
 * @param {{
 *   flush: () => Promise<boolean>,
 *   readText: () => Promise<string>,
 *   replace: (text: string) => void,
 * }} space
 */
export async function restoreVersion({ flush, readText, replace }) {
  const text = await readText();
  if (!(await flush())) {
    return false;
  }
  replace(text);
  return flush();
}
