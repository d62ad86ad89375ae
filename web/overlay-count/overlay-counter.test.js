import { beforeEach, describe, expect, it, vi } from "vitest";

/** @type {typeof import("./overlay-counter.js")} */
let overlays;

// Each test starts from a fresh page context.
beforeEach(async () => {
  vi.resetModules();
  overlays = await import("./overlay-counter.js");
});

/** Runs a sequence of counter operations by name, then snapshots and reports. */
function wasOpenAfter(operations) {
  for (const operation of operations) {
    overlays[operation]();
  }
  overlays.snapshotOverlays();
  return overlays.overlayWasOpen();
}

describe("overlay counter", () => {
  it("reports no overlay before any snapshot is taken", () => {
    overlays.overlayOpened();
    expect(overlays.overlayWasOpen()).toBe(false);
  });

  it.each([
    [[], false],
    [["overlayOpened"], true],
    [["overlayOpened", "overlayClosed"], false],
    [["overlayOpened", "overlayOpened", "overlayClosed"], true],
    [
      ["overlayOpened", "overlayOpened", "overlayClosed", "overlayClosed"],
      false,
    ],
    // Closing at 0 must not go negative, or a later opening would not count.
    [["overlayClosed", "overlayOpened"], true],
    [["overlayClosed", "overlayClosed", "overlayOpened"], true],
  ])("after %j an overlay was open: %s", (operations, expected) => {
    expect(overlays.isOverlayOpen()).toBe(false);
    expect(wasOpenAfter(operations)).toBe(expected);
    expect(overlays.isOverlayOpen()).toBe(expected);
  });

  it("keeps the snapshot's answer while overlays close after it", () => {
    overlays.overlayOpened();
    overlays.overlayOpened();
    overlays.snapshotOverlays();
    overlays.overlayClosed();
    overlays.overlayClosed();
    expect(overlays.overlayWasOpen()).toBe(true);
  });

  it("keeps the snapshot's answer while an overlay opens after it", () => {
    overlays.snapshotOverlays();
    overlays.overlayOpened();
    expect(overlays.overlayWasOpen()).toBe(false);
  });

  it("answers from the latest snapshot", () => {
    overlays.overlayOpened();
    overlays.snapshotOverlays();
    overlays.overlayClosed();
    overlays.snapshotOverlays();
    expect(overlays.overlayWasOpen()).toBe(false);
  });
});
