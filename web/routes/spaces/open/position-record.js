const RECORD_KEY_PREFIX = "space-state-";

/** @typedef {{ cursorPos: number, scrollY: number }} PositionRecord */

/** @param {string} spaceName */
function positionRecordKey(spaceName) {
  return `${RECORD_KEY_PREFIX}${spaceName}`;
}

/**
 * The caret and scroll position recorded for a space, or null when there is
 * none or it is not a record of an integer caret and a finite scroll offset.
 * @param {Storage} storage
 * @param {string} spaceName
 * @returns {PositionRecord | null}
 */
export function readPositionRecord(storage, spaceName) {
  const text = storage.getItem(positionRecordKey(spaceName));
  if (text === null) {
    return null;
  }
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    return null;
  }
  const valid =
    record !== null &&
    typeof record === "object" &&
    Number.isInteger(record.cursorPos) &&
    Number.isFinite(record.scrollY);
  return valid
    ? { cursorPos: record.cursorPos, scrollY: record.scrollY }
    : null;
}

/**
 * @param {Storage} storage
 * @param {string} spaceName
 * @param {PositionRecord} position
 */
export function writePositionRecord(
  storage,
  spaceName,
  { cursorPos, scrollY },
) {
  storage.setItem(
    positionRecordKey(spaceName),
    JSON.stringify({ cursorPos, scrollY }),
  );
}

/**
 * Where a recorded caret goes in a document whose content has `contentSize`:
 * not before the first position inside it, and not past its last one.
 * @param {number} cursorPos
 * @param {number} contentSize
 */
export function restoredCaret(cursorPos, contentSize) {
  return Math.min(Math.max(1, cursorPos), contentSize - 1);
}
