/** @type {import("$app/types").RouteId} */
const SPACE_PAGE_PATH = "/spaces/open";
const SPACE_NAME_PARAMETER = "path";

/**
 * The address of the space page for a space, to be passed through `resolve`
 * from `$app/paths` before navigating.
 * @param {string} name
 * @returns {`${typeof SPACE_PAGE_PATH}?${string}`}
 */
export function spaceUrl(name) {
  return `${SPACE_PAGE_PATH}?${SPACE_NAME_PARAMETER}=${encodeURIComponent(name)}`;
}

/**
 * The space name carried by the space page's address: the first `path`
 * parameter of the query, percent-decoded exactly once. URLSearchParams is
 * not used because it also turns "+" into a blank, which would change names.
 * A missing parameter or a malformed escape gives the empty text.
 * @param {URL} url
 */
export function readSpaceName(url) {
  const query = url.search.replace(/^\?/, "");
  const prefix = `${SPACE_NAME_PARAMETER}=`;
  const pair = query.split("&").find((part) => part.startsWith(prefix));
  if (pair === undefined) {
    return "";
  }
  try {
    return decodeURIComponent(pair.slice(prefix.length));
  } catch {
    return "";
  }
}
