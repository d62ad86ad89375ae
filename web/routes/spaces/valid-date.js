/**
 * Whether the value is a Date holding a real moment (not an Invalid Date).
 * @param {unknown} value
 * @returns {value is Date}
 */
export function isValidDate(value) {
  return value instanceof Date && !Number.isNaN(value.getTime());
}
