const twoDigits = (number) => String(number).padStart(2, "0");

/**
 * The name of the space that keeps the version of space `name` another
 * program wrote: "<name> (changed elsewhere 2026-12-15 14-05-09)", in the
 * machine's time zone. The time has no ":", which a space name cannot hold.
 * @param {string} name
 * @param {Date} date
 */
export function changedElsewhereName(name, date) {
  const day = [
    date.getFullYear(),
    twoDigits(date.getMonth() + 1),
    twoDigits(date.getDate()),
  ].join("-");
  const time = [date.getHours(), date.getMinutes(), date.getSeconds()]
    .map(twoDigits)
    .join("-");
  return `${name} (changed elsewhere ${day} ${time})`;
}
