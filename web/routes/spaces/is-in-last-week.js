import { isValidDate } from "./valid-date.js";

const DAYS_BACK = 7;

/** A calendar date in the machine's time zone as one number that sorts by date. */
function calendarDay(date) {
  return (
    date.getFullYear() * 10000 + (date.getMonth() + 1) * 100 + date.getDate()
  );
}

/**
 * Whether the date falls on today or on one of the seven calendar days before
 * it, in the machine's time zone, whatever its time of day. Days are counted
 * on the calendar, not in 24-hour steps, so a change to or from summer time
 * moves no boundary.
 * @param {Date | null | undefined} date
 */
export function isInLastWeek(date) {
  if (!isValidDate(date)) {
    return false;
  }
  const now = new Date();
  const limit = new Date(
    now.getFullYear(),
    now.getMonth(),
    now.getDate() - DAYS_BACK,
  );
  const day = calendarDay(date);
  return day >= calendarDay(limit) && day <= calendarDay(now);
}
