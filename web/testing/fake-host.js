/**
 * Puts a fake in place of the host bridge, for unit tests of page code.
 * `handlers` maps an operation name to a function of its arguments whose
 * return value, or thrown error, becomes the outcome of the call. Every call
 * is recorded in `calls`, with a copy of its arguments as sent at call time.
 * @param {Record<string, (args: any) => unknown>} [handlers]
 */
export function useFakeHost(handlers = {}) {
  const previous = window.vellumarHost;
  /** @type {{ op: string, args: any }[]} */
  const calls = [];
  window.vellumarHost = {
    async invoke(op, args) {
      calls.push({ op, args: structuredClone(args) });
      const handler = handlers[op];
      if (!handler) {
        throw new Error(`Unexpected host operation "${op}"`);
      }
      return handler(args);
    },
  };
  return {
    calls,
    restore() {
      if (previous === undefined) {
        delete window.vellumarHost;
      } else {
        window.vellumarHost = previous;
      }
    },
  };
}

/** @param {string} text */
function wordCounts(text) {
  const counts = new Map();
  for (const word of text.split(/\s+/).filter(Boolean)) {
    counts.set(word, (counts.get(word) ?? 0) + 1);
  }
  return counts;
}

/** How many words `after` has that `before` has not, each word counted as often as it occurs. */
function wordsGained(before, after) {
  const had = wordCounts(before);
  let gained = 0;
  for (const [word, count] of wordCounts(after)) {
    gained += Math.max(0, count - (had.get(word) ?? 0));
  }
  return gained;
}

/** @param {string} path */
const nameOfSpaceFile = (path) =>
  path.slice(path.lastIndexOf("/") + 1, -".json".length);

/**
 * An in-memory history of spaces that answers the host's history operations, for unit tests of
 * page code: `handlers` go into `useFakeHost` beside the tests' own. A version is recorded with
 * `record(path, text)` (a text equal to the space's latest is not recorded again) and a space
 * deleted with `remove(path)`; times come from `now()`. Words are counted in the text as it is,
 * split at blanks. `files`, a map of paths to texts, is where restoring a deleted space writes.
 * @param {{ now?: () => number, files?: Map<string, string> }} [options]
 */
export function createFakeHistory({
  now = () => Date.now(),
  files = new Map(),
} = {}) {
  let nextId = 1;
  /** @type {Map<string, { id: number, savedAt: number, text: string, wordsAdded: number, wordsRemoved: number }[]>} newest last */
  const spaces = new Map();
  /** @type {{ id: number, name: string, deletedAt: number, versions: any[] }[]} newest last */
  const deleted = [];
  const findVersion = (id) =>
    [...spaces.values(), ...deleted.map((space) => space.versions)]
      .flat()
      .find((version) => version.id === id);

  return {
    files,
    /** @param {string} path @param {string} text */
    record(path, text) {
      const versions = spaces.get(path) ?? [];
      const latest = versions.at(-1)?.text;
      if (latest === text) {
        return;
      }
      versions.push({
        id: nextId++,
        savedAt: now(),
        text,
        wordsAdded: wordsGained(latest ?? "", text),
        wordsRemoved: wordsGained(text, latest ?? ""),
      });
      spaces.set(path, versions);
    },
    /** @param {string} path */
    remove(path) {
      const versions = spaces.get(path);
      spaces.delete(path);
      files.delete(path);
      if (versions) {
        const name = nameOfSpaceFile(path);
        deleted.push({ id: nextId++, name, deletedAt: now(), versions });
      }
    },
    handlers: {
      history_versions: ({ path }) =>
        (spaces.get(path) ?? [])
          .map(({ id, savedAt, text, wordsAdded, wordsRemoved }) => ({
            id,
            savedAt,
            size: new TextEncoder().encode(text).length,
            wordsAdded,
            wordsRemoved,
          }))
          .reverse(),
      history_version_text: ({ id }) => {
        const version = findVersion(id);
        if (!version) {
          throw new Error(`no version ${id}`);
        }
        return version.text;
      },
      deleted_spaces: () =>
        deleted
          .map(({ id, name, deletedAt, versions }) => ({
            id,
            name,
            deletedAt,
            size: new TextEncoder().encode(versions.at(-1).text).length,
          }))
          .reverse(),
      restore_deleted_space: ({ id, path }) => {
        const index = deleted.findIndex((space) => space.id === id);
        if (index < 0) {
          throw new Error(`no deleted space ${id}`);
        }
        if (files.has(path)) {
          throw new Error(`cannot restore to "${path}": the file exists`);
        }
        const [space] = deleted.splice(index, 1);
        const text = space.versions.at(-1).text;
        files.set(path, text);
        spaces.set(path, space.versions);
        return { size: text.length, mtime: now(), isFile: true };
      },
      forget_deleted_space: ({ id }) => {
        const index = deleted.findIndex((space) => space.id === id);
        if (index >= 0) {
          deleted.splice(index, 1);
        }
        return null;
      },
    },
  };
}
