import {
  join,
  resolveDocumentDirectory,
  revealItemInDir,
  writeTextFile,
} from "$host";
import { PUBLIC_EXPORTS_DIRECTORY_PATH } from "$storage/directories.js";
import { ensureDirectory } from "$storage/ensure-directory.js";

/**
 * Writes the document as Markdown to `Vellumar/Exports/<space name>.md` and
 * shows that file in the system file manager.
 * @param {{ storage: { markdown: { getMarkdown: () => string } } } | null} editor
 * @param {string} spaceName
 */
export async function exportMarkdownFile(editor, spaceName) {
  if (!editor) {
    console.log("Editor not available");
    return;
  }
  const fileName = `${spaceName}.md`;
  try {
    await ensureDirectory(PUBLIC_EXPORTS_DIRECTORY_PATH);
    await writeTextFile(
      `${PUBLIC_EXPORTS_DIRECTORY_PATH}/${fileName}`,
      editor.storage.markdown.getMarkdown(),
    );
    const documents = await resolveDocumentDirectory();
    await revealItemInDir(
      await join(documents, PUBLIC_EXPORTS_DIRECTORY_PATH, fileName),
    );
  } catch (error) {
    console.error("Error exporting markdown file:", error);
    alert("Error exporting markdown file");
  }
}
