const MINUTE_MS = 60 * 1000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;

/** @param {number} count @param {string} unit */
function ago(count, unit) {
  return `${count} ${unit}${count === 1 ? "" : "s"} ago`;
}

/**
 * How long before `now` a moment was, in whole minutes, hours or days ("2 minutes ago"); "just
 * now" within the last minute, and for a moment after `now` (a clock set back).
 * @param {number} then milliseconds since 1970
 * @param {number} now milliseconds since 1970
 */
export function relativeTime(then, now) {
  const elapsed = now - then;
  if (elapsed < MINUTE_MS) {
    return "just now";
  }
  if (elapsed < HOUR_MS) {
    return ago(Math.floor(elapsed / MINUTE_MS), "minute");
  }
  if (elapsed < DAY_MS) {
    return ago(Math.floor(elapsed / HOUR_MS), "hour");
  }
  return ago(Math.floor(elapsed / DAY_MS), "day");
}

/**
 * The words a version added and removed against the one before it: "+12 −3".
 * @param {number} added @param {number} removed
 */
export function wordChangeText(added, removed) {
  return `+${added} \u2212${removed}`;
}
