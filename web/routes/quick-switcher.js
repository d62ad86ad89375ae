/**
 * The query as the filtered list sees it. Every all-blank query lists all names, so moving from
 * one to another does not work the list out anew; any other change of the query does.
 * @param {string} query
 */
export function listQuery(query) {
  return query.trim() === "" ? "" : query;
}

/**
 * The names that contain the trimmed query, ignoring case, in their given order; all names
 * when the query is blank.
 * @param {string[]} names
 * @param {string} query
 */
export function filterSpaceNames(names, query) {
  const needle = query.trim().toLowerCase();
  if (needle === "") {
    return names;
  }
  return names.filter((name) => name.toLowerCase().includes(needle));
}

/**
 * The selection once the query changed: back on the first row whenever the list is worked out
 * anew, where it was otherwise.
 * @param {number} selected
 * @param {string} previousQuery
 * @param {string} nextQuery
 */
export function selectionAfterQueryChange(selected, previousQuery, nextQuery) {
  return listQuery(previousQuery) === listQuery(nextQuery) ? selected : 0;
}

/**
 * The selection moved by `step` rows, held within the list; 0 when the list is empty.
 * @param {number} selected
 * @param {number} step
 * @param {number} count
 */
export function moveSelection(selected, step, count) {
  return Math.max(0, Math.min(selected + step, count - 1));
}

/**
 * Tells real pointer moves from the mouse events the web view sends when the list scrolls
 * under a resting pointer, which would otherwise snatch the selection from the keyboard.
 * Returns a function of the pointer's position that answers whether the pointer moved since
 * the last position it was given; the first position only sets the start.
 */
export function createPointerMoveCheck() {
  /** @type {{ x: number, y: number } | null} */
  let last = null;
  return (/** @type {number} */ x, /** @type {number} */ y) => {
    const moved = last !== null && (last.x !== x || last.y !== y);
    last = { x, y };
    return moved;
  };
}
