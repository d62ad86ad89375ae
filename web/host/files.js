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

/**
 * What the host tells of a file: its modification time in milliseconds, its
 * size and kind, and what tells this state of it from a later one: the
 * modification and change times in nanoseconds, the inode and the device,
 * each as decimal digits. No program can set the change time, so a file
 * rewritten with its size and modification time put back still differs.
 * @typedef {{ mtime: number | null, size: number, isFile: boolean, isDirectory: boolean, mtimeNs: string, ctimeNs: string, inode: string, device: string }} FileStatus
 */

/** The fields that tell one state of a file from another. */
const VERSION_FIELDS = ["size", "mtimeNs", "ctimeNs", "inode", "device"];

/**
 * The version of a file that a write may replace, as the host compares it.
 * @param {FileStatus} status
 */
function versionOf(status) {
  return Object.fromEntries(
    VERSION_FIELDS.map((field) => [field, status[field]]),
  );
}

/**
 * Whether two looks at a file saw it in the same state.
 * @param {FileStatus} a @param {FileStatus} b
 */
export function isSameVersion(a, b) {
  return VERSION_FIELDS.every((field) => a[field] === b[field]);
}

/**
 * A write refused because the file is no longer in the state the write
 * names: another program changed it meanwhile.
 */
export class FileChangedElsewhereError extends Error {}

/** A write refused because the file is read-only. */
export class FileReadOnlyError extends Error {}

/**
 * The endings of the host's refusals to replace a file.
 * @type {[string, new (message: string, options?: ErrorOptions) => Error][]}
 */
const WRITE_REFUSALS = [
  [": it was changed by another program", FileChangedElsewhereError],
  [": it is read-only", FileReadOnlyError],
];

/**
 * A failed write's error as the pages tell it apart.
 * @param {unknown} error
 */
function writeFailure(error) {
  if (!(error instanceof Error)) {
    return error;
  }
  const refusal = WRITE_REFUSALS.find(([ending]) =>
    error.message.endsWith(ending),
  );
  return refusal ? new refusal[1](error.message, { cause: error }) : error;
}

/** @param {string} path @returns {Promise<FileStatus>} */
export function stat(path) {
  return invokeOnPath("stat", path);
}

/** @param {string} path @returns {Promise<string>} */
export function readTextFile(path) {
  return invokeOnPath("read_text_file", path);
}

/**
 * The arguments that name the state of the file a write may replace; none
 * when any state may be replaced.
 * @param {FileStatus | null} expected
 */
function expecting(expected) {
  return expected ? { expected: versionOf(expected) } : {};
}

/**
 * Replaces a file's text, or creates it. Given the `expected` status of the
 * file, the host refuses with a FileChangedElsewhereError once the file is
 * in another state (a missing file is written anew). A read-only file is
 * refused with a FileReadOnlyError. Resolves with the status of the file
 * written.
 * @param {string} path @param {string} contents
 * @param {FileStatus | null} [expected]
 * @returns {Promise<FileStatus>}
 */
export async function writeTextFile(path, contents, expected = null) {
  try {
    return await invoke("write_text_file", {
      path,
      baseDir: DOCUMENT_BASE_DIR,
      contents,
      ...expecting(expected),
    });
  } catch (error) {
    throw writeFailure(error);
  }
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
 * The first failure of two calls, in their order.
 * @param {Promise<Error | null>} earlier @param {Promise<Error | null>} later
 */
async function firstFailure(earlier, later) {
  const [first, second] = await Promise.all([earlier, later]);
  return first ?? second;
}

/**
 * Sends the next piece of `write`. Each is sent once the host has taken the
 * one before (it refuses a piece out of order), in the task that brought its
 * answer: that task then makes the piece after it while the host writes this
 * one.
 * @param {PieceWrite} write @param {string} piece
 */
function sendPiece(write, piece) {
  const { id, sent } = write;
  write.answered = failureOf(
    invoke("write_piece", { id, index: sent.length, contents: piece }),
  );
  sent.push(piece);
}

/**
 * Replaces a file with a text given in pieces, atomically as
 * `writeTextFile` does and refused as it is, without ever joining them into
 * one string: each task sends one piece and makes the next, so a large text
 * never holds the page for long. A text of one piece costs a single call.
 * Resolves with the pieces written and the status of the file written.
 * @param {string} path
 * @param {Iterable<string>} pieces
 * @param {FileStatus | null} [expected]
 * @returns {Promise<{ pieces: string[], status: FileStatus }>}
 */
export async function writeTextFileInPieces(path, pieces, expected = null) {
  const iterator = pieces[Symbol.iterator]();
  const first = iterator.next();
  await nextTask();
  let next = iterator.next();
  if (next.done) {
    const text = first.done ? "" : first.value;
    return {
      pieces: [text],
      status: await writeTextFile(path, text, expected),
    };
  }
  const id = crypto.randomUUID();
  const begun = failureOf(
    invoke("begin_write", {
      id,
      path,
      baseDir: DOCUMENT_BASE_DIR,
      ...expecting(expected),
    }),
  );
  /** @type {PieceWrite} */
  const write = { id, sent: [], answered: Promise.resolve(null) };
  let status;
  try {
    // Calls made in one task travel as one message, and the host takes them in their order:
    // the first piece goes with the write's beginning, and the commit with the last piece.
    sendPiece(write, first.value);
    write.answered = firstFailure(begun, write.answered);
    while (!next.done) {
      await lastCallTaken(write);
      sendPiece(write, next.value);
      next = iterator.next();
    }
    const committed = invoke("commit_write", { id, pieces: write.sent.length });
    // Handled here, read below: a refused last piece tells more than the commit it ended.
    committed.catch(() => {});
    await lastCallTaken(write);
    status = await committed;
  } catch (error) {
    // The host drops a write whose piece or commit it refused; one given up
    // here is dropped once its last piece has arrived. The write has failed
    // either way, so a failure to drop it has nothing to add.
    await write.answered;
    await failureOf(invoke("abandon_write", { id }));
    throw writeFailure(error);
  }
  return { pieces: write.sent, status };
}

/**
 * Keeps `contents` beside the file at `path` under the first backup name
 * not taken ("<name>.bak", then "<name>.2.bak" and so on); an earlier backup
 * is never replaced. Resolves with the backup's file name.
 * @param {string} path @param {string} contents
 * @returns {Promise<string>}
 */
export function writeBackup(path, contents) {
  return invoke("write_backup", {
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
