import { invoke } from "./bridge.js";

// Every path the pages hand to the host is relative to the documents directory.
const DOCUMENT_BASE_DIR = "Document";

/** @param {string} op @param {string} path */
function invokeOnPath(op, path) {
  return invoke(op, { path, baseDir: DOCUMENT_BASE_DIR });
}

/** @param {string} path @returns {Promise<boolean>} */
export function exists(path) {
  return invokeOnPath("exists", path);
}

/** @param {string} path */
export function mkdir(path) {
  return invokeOnPath("mkdir", path);
}

/**
 * @param {string} path
 * @returns {Promise<{ name: string, isFile: boolean, isDirectory: boolean }[]>}
 */
export function readDir(path) {
  return invokeOnPath("read_dir", path);
}

/** @param {string} path @returns {Promise<{ mtime: number | null, size: number }>} */
export function stat(path) {
  return invokeOnPath("stat", path);
}

/** @param {string} path @returns {Promise<string>} */
export function readTextFile(path) {
  return invokeOnPath("read_text_file", path);
}

/** @param {string} path @param {string} contents */
export function writeTextFile(path, contents) {
  return invoke("write_text_file", {
    path,
    baseDir: DOCUMENT_BASE_DIR,
    contents,
  });
}

/** @param {string} path */
export function create(path) {
  return invokeOnPath("create", path);
}

/** @param {string} oldPath @param {string} newPath */
export function rename(oldPath, newPath) {
  return invoke("rename", { oldPath, newPath, baseDir: DOCUMENT_BASE_DIR });
}

/** @param {string} path */
export function remove(path) {
  return invokeOnPath("remove", path);
}

/** @returns {Promise<string>} the absolute path of the documents directory */
export function resolveDocumentDirectory() {
  return invoke("resolve_directory", { directory: DOCUMENT_BASE_DIR });
}

/** @param {...string} paths @returns {Promise<string>} the parts joined with the system's separator */
export function join(...paths) {
  return invoke("join", { paths });
}
