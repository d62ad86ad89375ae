/**
 * Calls a host operation through the bridge that the host's user script
 * defines as `window.vellumarHost`. Resolves with the operation's result and
 * rejects with the host's error text, or when the page runs outside the
 * Vellumar window (a plain browser, prerendering).
 * @param {string} op
 * @param {Record<string, unknown>} [args]
 */
export async function invoke(op, args = {}) {
  const host = typeof window === "undefined" ? undefined : window.vellumarHost;
  if (!host) {
    throw new Error(
      `Cannot call host operation "${op}": the Vellumar host bridge is not available`,
    );
  }
  return host.invoke(op, args);
}
