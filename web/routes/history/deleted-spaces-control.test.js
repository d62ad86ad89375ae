// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeHistory, useFakeHost } from "$testing/fake-host.js";
import { DeletedSpacesControl } from "./deleted-spaces-control.svelte.js";

const spacePath = (name) => `Vellumar/Spaces/${name}.json`;

let fake;
let history;
let restored;

beforeEach(() => {
  let clock = 0;
  history = createFakeHistory({ now: () => (clock += 1000) });
  fake = useFakeHost({
    ...history.handlers,
    exists: ({ path }) => history.files.has(path),
  });
  restored = [];
  vi.stubGlobal("alert", vi.fn());
  vi.stubGlobal(
    "confirm",
    vi.fn(() => true),
  );
});

afterEach(() => {
  fake.restore();
  vi.unstubAllGlobals();
});

/** Deletes spaces of the given names and texts, in order, and opens the control. */
async function openAfterDeleting(spaces) {
  for (const [name, text] of spaces) {
    history.record(spacePath(name), text);
    history.remove(spacePath(name));
  }
  const control = new DeletedSpacesControl({
    onRestored: (name) => restored.push(name),
  });
  await control.show();
  return control;
}

describe("the deleted spaces", () => {
  it("are listed the most recently deleted first", async () => {
    const control = await openAfterDeleting([
      ["Old", "o"],
      ["New", "n"],
    ]);
    expect(
      control.spaces.map(({ name, deletedAt }) => [name, deletedAt]),
    ).toEqual([
      ["New", 4000],
      ["Old", 2000],
    ]);
  });

  it("open telling that they could not be listed", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake.restore();
    fake = useFakeHost({
      deleted_spaces: () => {
        throw new Error("store locked");
      },
    });
    const control = await openAfterDeleting([]);
    expect([control.open, control.failed, control.spaces]).toEqual([
      true,
      true,
      [],
    ]);
  });
});

describe("restoring", () => {
  it.each([
    ["under its own name", [], "Notes"],
    ["beside a space of its name", ["Notes"], "Notes (restored)"],
    [
      "beside a space of its name and an earlier restored one",
      ["Notes", "Notes (restored)"],
      "Notes (restored 2)",
    ],
  ])(
    "writes the space back %s, closes and names it",
    async (_, taken, name) => {
      const control = await openAfterDeleting([["Notes", "kept text"]]);
      taken.forEach((other) => history.files.set(spacePath(other), "other"));
      await control.restore(0);
      expect(history.files.get(spacePath(name))).toBe("kept text");
      expect(restored).toEqual([name]);
      expect(control.open).toBe(false);
      await control.show();
      expect(control.spaces).toEqual([]);
    },
  );

  it("tells a failure and stays open", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const control = await openAfterDeleting([["Notes", "kept text"]]);
    fake.restore();
    fake = useFakeHost({
      exists: () => false,
      restore_deleted_space: () => {
        throw new Error("cannot restore");
      },
    });
    await control.restore(0);
    expect(alert).toHaveBeenCalledWith("Error restoring space");
    expect([control.open, restored]).toEqual([true, []]);
  });
});

describe("deleting forever", () => {
  it.each([
    ["removes the space once the user agrees", true, ["Kept"], 0],
    ["keeps it when the user does not", false, ["Kept", "Gone"], 1],
  ])("%s", async (_, agrees, left, selected) => {
    vi.mocked(confirm).mockReturnValue(agrees);
    const control = await openAfterDeleting([
      ["Gone", "g"],
      ["Kept", "k"],
    ]);
    control.select(1);
    await control.forget(1);
    expect(confirm).toHaveBeenCalledWith(
      'Are you sure you want to delete the space "Gone" forever?',
    );
    expect(control.spaces.map(({ name }) => name)).toEqual(left);
    expect(control.selected).toBe(selected);
    expect(
      fake.calls.filter(({ op }) => op === "forget_deleted_space"),
    ).toHaveLength(agrees ? 1 : 0);
  });
});

describe("keys", () => {
  const keydown = (init) =>
    new KeyboardEvent("keydown", { cancelable: true, ...init });

  it("opens on Ctrl+Shift+H and closes on Escape", async () => {
    const control = await openAfterDeleting([]);
    control.close();
    control.handleKeydown(keydown({ key: "H", ctrlKey: true, shiftKey: true }));
    await new Promise((resolve) => setTimeout(resolve));
    expect(control.open).toBe(true);
    control.handleKeydown(keydown({ key: "Escape" }));
    expect(control.open).toBe(false);
  });
});
