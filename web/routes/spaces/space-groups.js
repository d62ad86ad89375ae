import { isInLastWeek } from "./is-in-last-week.js";

/**
 * Splits listed spaces into those changed within the last week and the
 * others, each in the order given.
 * @template {{ meta: { mtime: Date | null } }} Space
 * @param {Space[]} spaces
 * @returns {{ recent: Space[], older: Space[] }}
 */
export function groupSpaces(spaces) {
  const recent = [];
  const older = [];
  for (const space of spaces) {
    (isInLastWeek(space.meta.mtime) ? recent : older).push(space);
  }
  return { recent, older };
}
