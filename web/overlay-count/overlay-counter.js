// Escape on the space page is routed through these: each overlay reports when it opens and
// closes, and the page takes a snapshot when Escape goes down (capture phase) so that its own
// bubble-phase listener can tell whether that press belonged to an overlay. The decision rests
// on the snapshot alone, so it holds whatever order the closing overlays report in.

let openOverlayCount = 0;
let openOverlayCountAtEscape = 0;

export function overlayOpened() {
  openOverlayCount += 1;
}

export function overlayClosed() {
  if (openOverlayCount > 0) {
    openOverlayCount -= 1;
  }
}

/** Whether an overlay is open now. */
export function isOverlayOpen() {
  return openOverlayCount > 0;
}

export function snapshotOverlays() {
  openOverlayCountAtEscape = openOverlayCount;
}

export function overlayWasOpen() {
  return openOverlayCountAtEscape > 0;
}
