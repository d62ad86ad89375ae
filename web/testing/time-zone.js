import { afterAll, beforeAll } from "vitest";

/**
 * Runs the tests of the calling file in the given IANA time zone and puts the
 * previous zone back afterwards.
 * @param {string} zone
 */
export function useTimeZone(zone) {
  const previous = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
    const inForce = Intl.DateTimeFormat().resolvedOptions().timeZone;
    if (inForce !== zone) {
      throw new Error(`Time zone ${zone} is not in force (${inForce} is)`);
    }
  });
  afterAll(() => {
    if (previous === undefined) {
      delete process.env.TZ;
    } else {
      process.env.TZ = previous;
    }
  });
}
