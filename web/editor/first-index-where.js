/**
 * The first index in `items` (anything with `length` and indexes) for which
 * `isPast` holds, all later ones holding too; `items.length` when none does.
 */
export function firstIndexWhere(items, isPast) {
  let low = 0;
  let high = items.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (isPast(items[middle])) high = middle;
    else low = middle + 1;
  }
  return low;
}
