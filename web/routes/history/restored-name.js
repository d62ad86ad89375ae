/**
 * The name tried for a restored space at the given attempt: its own name first, then
 * "<name> (restored)", then "<name> (restored 2)" and so on.
 * @param {string} name @param {number} attempt from 0
 */
export function restoredNameCandidate(name, attempt) {
  if (attempt === 0) {
    return name;
  }
  return attempt === 1 ? `${name} (restored)` : `${name} (restored ${attempt})`;
}

/**
 * The first name for a restored space that no space bears.
 * @param {string} name the deleted space's name
 * @param {(candidate: string) => Promise<boolean>} isTaken
 */
export async function freeRestoredName(name, isTaken) {
  for (let attempt = 0; ; attempt += 1) {
    const candidate = restoredNameCandidate(name, attempt);
    if (!(await isTaken(candidate))) {
      return candidate;
    }
  }
}
