import { listSpaces } from "$storage/spaces.js";

/**
 * What a document keydown does to the switcher: "open", "close" or null. Key values are
 * compared exactly, so they are case-sensitive; Alt and Meta are not looked at.
 * @param {KeyboardEvent} event
 * @param {{ open: boolean, onSpacesList: boolean }} context
 * @returns {"open" | "close" | null}
 */
export function switcherKeyAction(event, { open, onSpacesList }) {
  if (event.ctrlKey && event.shiftKey && event.key === "F") {
    return "open";
  }
  if (event.ctrlKey && !event.shiftKey && event.key === "f" && onSpacesList) {
    return "open";
  }
  if (event.key === "Escape" && open) {
    return "close";
  }
  return null;
}

/** Names of the listed spaces, newest first; none when the listing fails. */
async function spaceNamesOrNone() {
  try {
    const spaces = await listSpaces();
    return spaces.map((space) => space.name);
  } catch {
    return [];
  }
}

/** Whether the quick switcher is open and the names it shows. */
export class QuickSwitcherControl {
  open = $state(false);
  /** @type {string[]} */
  names = $state.raw([]);

  async show() {
    if (this.open) {
      return;
    }
    const names = await spaceNamesOrNone();
    // A second press while the first listing ran may already have opened it.
    if (this.open) {
      return;
    }
    this.names = names;
    this.open = true;
  }

  close() {
    this.open = false;
  }

  /**
   * @param {KeyboardEvent} event
   * @param {boolean} onSpacesList whether the spaces list is the page shown
   */
  handleKeydown(event, onSpacesList) {
    const action = switcherKeyAction(event, { open: this.open, onSpacesList });
    if (action === null) {
      return;
    }
    event.preventDefault();
    if (action === "open") {
      this.show();
    } else {
      this.close();
    }
  }
}
