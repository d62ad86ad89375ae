const SCHEME_PREFIX = /^[a-z][a-z0-9+.-]*:/i;
const UNCHECKED_SCHEME_PREFIX = /^(mailto|tel):/i;
const WEB_PROTOCOLS = new Set(["http:", "https:"]);

/**
 * The link target for an address the user typed: mail and phone addresses as
 * given, web addresses in their standard form ("https://" is assumed when no
 * scheme is given). Returns null for anything else.
 * @param {string} answer
 * @returns {string | null}
 */
export function normalizeLinkUrl(answer) {
  const text = answer.trim();
  if (text === "") {
    return null;
  }
  if (UNCHECKED_SCHEME_PREFIX.test(text)) {
    return text;
  }
  const absolute = SCHEME_PREFIX.test(text) ? text : `https://${text}`;
  let url;
  try {
    url = new URL(absolute);
  } catch {
    return null;
  }
  return WEB_PROTOCOLS.has(url.protocol) ? url.href : null;
}
