// The matches of a search, in document order. They are kept in chunks, each with a shift added to the positions it stores, so that an edit moves
// every later match by changing one number per chunk, and the chunks it does not touch are
// shared between the old list and the new one.

/** @typedef {import("./match-finder.js").Match} Match */
/** @typedef {{ shift: number, matches: Match[] }} Chunk */

export const CHUNK_SIZE = 512;

/**
 * Cuts `matches` into chunks of at most `CHUNK_SIZE`.
 * @param {Match[]} matches
 * @returns {Chunk[]}
 */
export function toChunks(matches) {
  const chunks = [];
  for (let start = 0; start < matches.length; start += CHUNK_SIZE) {
    chunks.push({
      shift: 0,
      matches: matches.slice(start, start + CHUNK_SIZE),
    });
  }
  return chunks;
}

export class MatchList {
  /** @param {Chunk[]} chunks none of them empty */
  constructor(chunks) {
    this.chunks = chunks;
    this.length = chunks.reduce(
      (count, chunk) => count + chunk.matches.length,
      0,
    );
  }

  /** @param {Match[]} matches */
  static from(matches) {
    return new MatchList(toChunks(matches));
  }

  /** The chunk holding match `index` and the index of that match inside it. */
  locate(index) {
    if (!(index >= 0 && index < this.length)) return undefined;
    let first = 0;
    for (const chunk of this.chunks) {
      if (index < first + chunk.matches.length)
        return { chunk, offset: index - first };
      first += chunk.matches.length;
    }
    return undefined;
  }

  /** Match `index` in document positions, or undefined. */
  at(index) {
    const found = this.locate(index);
    if (!found) return undefined;
    const { from, to } = found.chunk.matches[found.offset];
    return { from: from + found.chunk.shift, to: to + found.chunk.shift };
  }

  *[Symbol.iterator]() {
    for (const { shift, matches } of this.chunks) {
      for (const { from, to } of matches)
        yield { from: from + shift, to: to + shift };
    }
  }
}

export const EMPTY_MATCH_LIST = new MatchList([]);
