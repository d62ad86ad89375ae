const UNITS = ["bytes", "KB", "MB", "GB", "TB"];

/**
 * A byte count in the largest binary unit up to TB that leaves at least 1
 * ("1.5 KB"); counts below 1024 stay whole bytes ("1023 bytes").
 * @param {number} bytes
 * @param {number} [decimals] digits after the point for KB and larger
 */
export function formatFileSize(bytes, decimals = 1) {
  if (bytes < 0) {
    throw new Error("File size cannot be negative");
  }
  if (bytes === 0) {
    return "0 bytes";
  }
  const index = Math.min(
    Math.floor(Math.log(bytes) / Math.log(1024)),
    UNITS.length - 1,
  );
  if (index === 0) {
    return `${bytes} bytes`;
  }
  // toFixed rounds the exact binary value of the quotient half up. Scaling by
  // a power of ten and rounding would not: the product can land on a half.
  return `${(bytes / 1024 ** index).toFixed(decimals)} ${UNITS[index]}`;
}
