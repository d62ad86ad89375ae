const WHITESPACE_AND_CONTROL =
  /[\u0000-\u0020\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000]/g;

const ALLOWED_SCHEMES = [
  "http",
  "https",
  "ftp",
  "ftps",
  "mailto",
  "tel",
  "callto",
  "sms",
  "cid",
  "xmpp",
];

// A listed scheme; or a first character that is not a letter (relative and protocol-relative
// addresses); or a bare name whose first run of name characters is not followed by ".", "/",
// a digit or ":", which refuses unknown schemes and bare host names followed by a path.
const ALLOWED_ADDRESS = new RegExp(
  `^(?:(?:${ALLOWED_SCHEMES.join("|")}):|[^a-z]|[a-z0-9+.\\-]+(?:[^a-z+.-:]|$))`,
  "i",
);

const SCHEME_WITH_SLASHES = /^[a-z][a-z0-9+.-]*:\/\//i;
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
const IPV4_ADDRESS = /^\d{1,3}(\.\d{1,3}){3}$/;

/** Whether an address may be the target of a link. */
export function isAllowedUri(address) {
  const compact = (address ?? "").replace(WHITESPACE_AND_CONTROL, "");
  return compact === "" || ALLOWED_ADDRESS.test(compact);
}

/** Whether an address found in typed or pasted text should become a link by itself. */
export function shouldAutoLink(address) {
  if (SCHEME_WITH_SLASHES.test(address)) return true;
  if (SCHEME.test(address) && !address.includes("@")) return true;
  const host = address
    .split("@")
    .pop()
    .split(/[/?#:]/)[0];
  return host.includes(".") && !IPV4_ADDRESS.test(host);
}
