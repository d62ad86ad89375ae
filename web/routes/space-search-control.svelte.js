import { refreshSearchIndex } from "$host";
import { spaceSearchKeyAction } from "./space-search.js";

/** Whether the search overlay is open. */
export class SpaceSearchControl {
  open = $state(false);

  show() {
    if (this.open) {
      return;
    }
    // Spaces changed by other programs are found by their current text.
    refreshSearchIndex().catch((error) =>
      console.error("Error refreshing the search index:", error),
    );
    this.open = true;
  }

  close() {
    this.open = false;
  }

  /** @param {KeyboardEvent} event */
  handleKeydown(event) {
    const action = spaceSearchKeyAction(event, { open: this.open });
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
