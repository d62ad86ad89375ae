import { overlayClosed, overlayOpened } from "./overlay-counter.js";

/**
 * Counts the calling component's overlay as open while `isOpen()` is true.
 * The effect runs again when the overlay closes and when the component goes,
 * so every opening is matched by exactly one closing.
 * @param {() => boolean} isOpen
 */
export function trackOverlay(isOpen) {
  $effect(() => {
    if (!isOpen()) {
      return;
    }
    overlayOpened();
    return overlayClosed;
  });
}
