/** Blocks drawn around a scroll offset may move it this many times before it is left as it is. */
const MAX_OFFSET_CORRECTIONS = 3;

/**
 * The steady offset the window was sent to, kept until the blocks around it are drawn: they
 * replace estimated heights by measured ones, and the page keeps what is on the screen in place,
 * so the window no longer shows what lies at that offset.
 */
export class ScrollTarget {
  steady = null;
  corrections = 0;

  set(steady) {
    this.steady = steady;
    this.corrections = MAX_OFFSET_CORRECTIONS;
  }

  /**
   * Goes back to the offset after a redraw at rest, as `windowOffsetOf` finds it in the layout
   * drawn now; forgets it once the window stays put.
   */
  settle(redrawn, windowOffsetOf) {
    if (this.steady === null) return;
    if (!redrawn || this.corrections === 0) {
      this.steady = null;
      return;
    }
    this.corrections--;
    const before = window.scrollY;
    window.scrollTo({ top: windowOffsetOf(this.steady), behavior: "instant" });
    if (window.scrollY === before) this.steady = null;
  }
}
