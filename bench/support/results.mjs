// Summaries and the results file shared by the benchmarks.
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";

export const median = (numbers) => {
  const sorted = [...numbers].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2
    ? sorted[middle]
    : (sorted[middle - 1] + sorted[middle]) / 2;
};

/** Medians per key over samples that all have the same numeric keys. */
export const mediansOf = (samples) =>
  Object.fromEntries(
    Object.keys(samples[0]).map((key) => [
      key,
      median(samples.map((sample) => sample[key])),
    ]),
  );

/** Writes `results` as indented JSON to `file`, making its folder when missing. */
export async function writeResults(file, results) {
  await mkdir(path.dirname(file), { recursive: true });
  await writeFile(file, JSON.stringify(results, null, 2));
}
