import { describe, expect, it } from "vitest";
import { formatFileSize } from "./format-file-size.js";

const KB = 1024;
const MB = 1024 ** 2;
const GB = 1024 ** 3;
const TB = 1024 ** 4;

describe("formatFileSize", () => {
  it.each([
    [0, "0 bytes"],
    [1, "1 bytes"],
    [512, "512 bytes"],
    [1023, "1023 bytes"],
    [KB, "1.0 KB"],
    [1075, "1.0 KB"],
    [1076, "1.1 KB"],
    [1280, "1.3 KB"],
    [1536, "1.5 KB"],
    [1792, "1.8 KB"],
    [2304, "2.3 KB"],
    [MB - 52, "1023.9 KB"],
    [MB - 51, "1024.0 KB"],
    [MB - 1, "1024.0 KB"],
    [MB, "1.0 MB"],
    [1.25 * MB, "1.3 MB"],
    [GB - 1, "1024.0 MB"],
    [GB, "1.0 GB"],
    [TB - 1, "1024.0 GB"],
    [TB, "1.0 TB"],
    [1024 * TB, "1024.0 TB"],
    [1024 * 1024 * TB, "1048576.0 TB"],
  ])("%d bytes read %s", (bytes, expected) => {
    expect(formatFileSize(bytes)).toBe(expected);
  });

  // The quotient of the first count lies just below 8191.45; ten times it
  // rounds to exactly 81914.5, which rounding after scaling would take up.
  it.each([
    [9006594523345715, "8191.4 TB"],
    [9006594523345716, "8191.5 TB"],
  ])("rounds from the exact quotient: %d bytes read %s", (bytes, expected) => {
    expect((bytes / 1024 ** 4) * 10).toBe(81914.5);
    expect(formatFileSize(bytes)).toBe(expected);
  });

  it.each([
    [1034, 2, "1.01 KB"],
    [1029, 2, "1.00 KB"],
    [1152, 2, "1.13 KB"],
    [1536, 0, "2 KB"],
    [2560, 0, "3 KB"],
    [MB + 1, 6, "1.000001 MB"],
    [1000, 3, "1000 bytes"],
  ])("%d bytes with %d decimals read %s", (bytes, decimals, expected) => {
    expect(formatFileSize(bytes, decimals)).toBe(expected);
  });

  it.each([-1, -1024])("refuses the negative count %d", (bytes) => {
    expect(() => formatFileSize(bytes)).toThrow("File size cannot be negative");
  });
});
