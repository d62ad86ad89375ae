/**
 * The cards of each group that are in the page once the first `shown` cards have been added,
 * counted in page order: the recent group first, then the older one.
 * @template Space
 * @param {{ recent: Space[], older: Space[] }} groups
 * @param {number} shown
 * @returns {{ recent: Space[], older: Space[] }}
 */
export function firstCards(groups, shown) {
  return {
    recent: groups.recent.slice(0, shown),
    older: groups.older.slice(0, Math.max(0, shown - groups.recent.length)),
  };
}
