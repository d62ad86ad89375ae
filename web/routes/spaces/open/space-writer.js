/**
 * Writes space files one at a time. Each save names its target (a space file
 * handle) and its text; while a write is running, a newer save for the same
 * target replaces the one waiting, so only the newest text is written. Other
 * work on the files (rename, remove) runs through `run`, between writes.
 *
 * A failed write is reported through `onError` and remembered; `flush` writes
 * the remembered text again unless a newer save has replaced it. `onAllSaved`
 * follows a successful write after which no failed text is left.
 *
 * A text is a string or its pieces (`Iterable<string>`); waiting and failed
 * saves keep it as it was given, so pieces must be able to be gone through
 * again.
 *
 * @template T
 * @param {(target: T, text: string | Iterable<string>) => Promise<unknown>} write
 * @param {{ onError?: (error: unknown) => void, onAllSaved?: () => void }} [options]
 */
export function createSpaceWriter(
  write,
  {
    onError = (error) => console.error("Error saving space:", error),
    onAllSaved = () => {},
  } = {},
) {
  /** @type {Map<T, string | Iterable<string>>} the newest text waiting per target */
  const waitingSaves = new Map();
  /** @type {Map<T, string | Iterable<string>>} the text of each target whose last write failed */
  const failedSaves = new Map();
  /** @type {{ operation: () => Promise<unknown>, settle: (outcome: Promise<any>) => void }[]} */
  const operations = [];
  /** @type {(() => void)[]} */
  let idleWaiters = [];
  let running = false;

  async function writeOne(target, text) {
    try {
      await write(target, text);
      failedSaves.delete(target);
      if (waitingSaves.get(target) === text) {
        waitingSaves.delete(target);
      }
      if (failedSaves.size === 0) {
        onAllSaved();
      }
    } catch (error) {
      if (!waitingSaves.has(target)) {
        failedSaves.set(target, text);
      }
      onError(error);
    }
  }

  async function runOperation({ operation, settle }) {
    const outcome = Promise.resolve().then(operation);
    settle(outcome);
    await outcome.catch(() => {});
  }

  async function drain() {
    running = true;
    while (waitingSaves.size > 0 || operations.length > 0) {
      if (waitingSaves.size > 0) {
        const [target, text] = waitingSaves.entries().next().value;
        waitingSaves.delete(target);
        await writeOne(target, text);
      } else {
        await runOperation(operations.shift());
      }
    }
    running = false;
    const waiters = idleWaiters;
    idleWaiters = [];
    waiters.forEach((resolve) => resolve());
  }

  function start() {
    if (!running) {
      drain();
    }
  }

  /**
   * Resolves once nothing is running or waiting.
   * @returns {Promise<void>}
   */
  function idle() {
    if (!running) {
      return Promise.resolve();
    }
    return new Promise((resolve) => idleWaiters.push(resolve));
  }

  return {
    /** @param {T} target @param {string | Iterable<string>} text */
    save(target, text) {
      waitingSaves.set(target, text);
      start();
    },

    /**
     * Runs `operation` when no write is running and holds later writes until
     * it has settled; resolves or rejects as the operation does.
     * @template R
     * @param {() => Promise<R>} operation
     * @returns {Promise<R>}
     */
    run(operation) {
      return new Promise((settle) => {
        operations.push({ operation, settle });
        start();
      });
    },

    idle,

    /**
     * Whether a text for `target` waits to be written or failed to be.
     * @param {T} target
     */
    hasUnsaved(target) {
      return waitingSaves.has(target) || failedSaves.has(target);
    },

    /**
     * Waits for the running work, writes again every text whose write
     * failed, then waits until nothing is running or waiting. Resolves whether the last text saved for
     * `target` is on disk, or without a target whether every text is.
     * @param {T} [target]
     */
    async flush(target) {
      await idle();
      for (const [failedTarget, text] of failedSaves) {
        if (!waitingSaves.has(failedTarget)) {
          waitingSaves.set(failedTarget, text);
        }
      }
      failedSaves.clear();
      start();
      await idle();
      return target === undefined
        ? failedSaves.size === 0
        : !failedSaves.has(target);
    },
  };
}
