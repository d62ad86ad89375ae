export {
  exists,
  mkdir,
  readDir,
  stat,
  readTextFile,
  writeTextFile,
  writeTextFileInPieces,
  writeBackup,
  isSameVersion,
  FileChangedElsewhereError,
  FileReadOnlyError,
  create,
  rename,
  remove,
  resolveDocumentDirectory,
  join,
} from "./files.js";
export { revealItemInDir } from "./desktop.js";
export { loadStore } from "./store.js";
export { searchSpaces, refreshSearchIndex } from "./search.js";
export { setCloseHandler } from "./close-handler.js";
export {
  listVersions,
  readVersionText,
  listDeletedSpaces,
  restoreDeletedSpace,
  forgetDeletedSpace,
} from "./history.js";
