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
