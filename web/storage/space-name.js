// The Unicode White_Space set does not hold U+FEFF, which still shows as nothing.
const BLANK_ONLY = /^[\p{White_Space}\uFEFF]*$/u;
const FORBIDDEN_CHARACTER = /[<>:"/\\|?*\u0000-\u001F]/;
const DEVICE_NAMES = new Set([
  "CON",
  "PRN",
  "AUX",
  "NUL",
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9].flatMap((n) => [`COM${n}`, `LPT${n}`]),
]);

/**
 * Whether a name, exactly as typed, may be given to a space: its file must be
 * possible on every desktop system and the name must not hide a ".json".
 * @param {string} name
 */
export function isValidSpaceName(name) {
  return !(
    BLANK_ONLY.test(name) ||
    FORBIDDEN_CHARACTER.test(name) ||
    name.endsWith(" ") ||
    name.includes(".") ||
    DEVICE_NAMES.has(name.toUpperCase())
  );
}
