/** Blocks drawn around a scroll offset may move it this many times before it is left as it is. */
const MAX_OFFSET_CORRECTIONS = 3;

/**
 * Where the window was sent (a steady offset, or a match to show in its middle), kept until the
 * blocks around it are drawn: they replace estimated heights by measured ones, and the page keeps
 * what is on the screen in place, so the window no longer shows what it was sent to.
 */
export class ScrollTarget {
  /** @type {(() => number) | null} the window offset wanted, in the layout drawn now */
  offsetWanted = null;
  corrections = 0;

  /** @param {() => number} offsetWanted */
  set(offsetWanted) {
    this.offsetWanted = offsetWanted;
    this.corrections = MAX_OFFSET_CORRECTIONS;
  }

  /** Lets the window go: the user moves it now. */
  forget() {
    this.offsetWanted = null;
  }

  /** Goes back to the target after a redraw at rest; forgets it once the window stays put. */
  settle(redrawn) {
    if (this.offsetWanted === null) return;
    if (!redrawn || this.corrections === 0) {
      this.offsetWanted = null;
      return;
    }
    this.corrections--;
    const before = window.scrollY;
    window.scrollTo({ top: this.offsetWanted(), behavior: "instant" });
    if (window.scrollY === before) this.offsetWanted = null;
  }
}
