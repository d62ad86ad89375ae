import { isValidDate } from "./valid-date.js";

/**
 * A moment in the machine's time zone as time of day on the 12-hour clock,
 * then month/day/year: "3:07 PM 1/5/2025".
 * @param {Date | null | undefined} date
 */
export function formatDateTime(date) {
  if (!isValidDate(date)) {
    return "Invalid date";
  }
  const hours = date.getHours();
  const hour = hours % 12 || 12;
  const minutes = String(date.getMinutes()).padStart(2, "0");
  const period = hours < 12 ? "AM" : "PM";
  const day = `${date.getMonth() + 1}/${date.getDate()}/${date.getFullYear()}`;
  return `${hour}:${minutes} ${period} ${day}`;
}
