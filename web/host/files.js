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

/** Resolves in a task of its own: a message is not held back as a timer is. */
function nextTask() {
  return new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });
}

/**
 * @typedef {{ id: string, sent: string[], answered: Promise<Error | null> }} PieceWrite
 * A write in pieces on its way: the pieces sent so far and the failure of
 * the last call, null when the host took it.
 */

/**
 * The failure of a call as a value, so that it waits, handled, until the
 * write looks at it.
 * @param {Promise<unknown>} call
 * @returns {Promise<Error | null>}
 */
function failureOf(call) {
  return call.then(
    () => null,
    (error) => error,
  );
}

/** @param {PieceWrite} write */
async function lastCallTaken(write) {
  const failure = await write.answered;
  if (failure !== null) {
    throw failure;
  }
}

/**
 * Sends the next piece of `write` once the host has taken the one before
 * (it refuses a piece out of order), in the task that brought its answer:
 * that task then makes the piece after it while the host writes this one.
 * @param {PieceWrite} write @param {string} piece
 */
async function sendInOrder(write, piece) {
  await lastCallTaken(write);
  const { id, sent } = write;
  write.answered = failureOf(
    invoke("write_piece", { id, index: sent.length, contents: piece }),
  );
  sent.push(piece);
}

/**
 * Replaces a file with a text given in pieces, atomically as
 * `writeTextFile` does, without ever joining them into one string: each
 * task sends one piece and makes the next, so a large text never holds the
 * page for long. A text of one piece costs a single call. Resolves with the
 * pieces written.
 * @param {string} path
 * @param {Iterable<string>} pieces
 * @returns {Promise<string[]>}
 */
export async function writeTextFileInPieces(path, pieces) {
  const iterator = pieces[Symbol.iterator]();
  const first = iterator.next();
  await nextTask();
  let next = iterator.next();
  if (next.done) {
    const text = first.done ? "" : first.value;
    await writeTextFile(path, text);
    return [text];
  }
  const id = crypto.randomUUID();
  /** @type {PieceWrite} */
  const write = {
    id,
    sent: [],
    answered: failureOf(
      invoke("begin_write", { id, path, baseDir: DOCUMENT_BASE_DIR }),
    ),
  };
  try {
    await sendInOrder(write, first.value);
    while (!next.done) {
      await sendInOrder(write, next.value);
      next = iterator.next();
    }
    await lastCallTaken(write);
    await invoke("commit_write", { id });
  } catch (error) {
    // The host drops a write whose piece it refused; one given up here is
    // dropped once its last piece has arrived. The write has failed either
    // way, so a failure to drop it has nothing to add.
    await write.answered;
    await failureOf(invoke("abandon_write", { id }));
    throw error;
  }
  return write.sent;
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
