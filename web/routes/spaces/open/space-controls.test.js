// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { useFakeHost } from "$testing/fake-host.js";
import { SpaceControls } from "./space-controls.svelte.js";

/** Lets the fake host's answers and everything waiting on them run. */
const settled = () => new Promise((resolve) => setTimeout(resolve));

let fake;

afterEach(() => {
  fake?.restore();
  vi.restoreAllMocks();
});

/**
 * A settings store holding `values`; the operations named in `failing` fail.
 * @param {Record<string, unknown>} values
 * @param {string[]} [failing]
 */
function useSettingsHost(values, failing = []) {
  const fail = (op, answer) => (args) => {
    if (failing.includes(op)) {
      throw new Error(`${op} failed`);
    }
    return answer(args);
  };
  fake = useFakeHost({
    store_load: fail("store_load", () => 1),
    store_get: fail("store_get", ({ key }) => values[key] ?? null),
    store_set: fail("store_set", ({ key, value }) => {
      values[key] = value;
    }),
    store_save: fail("store_save", () => {}),
  });
}

/** The store operations after loading, with their key and value. */
const writes = () =>
  fake.calls
    .filter(({ op }) => op === "store_set" || op === "store_save")
    .map(({ op, args }) => (op === "store_set" ? `set ${args.value}` : "save"));

describe("SpaceControls", () => {
  it("starts with the menu closed and the toolbar shown", () => {
    const controls = new SpaceControls();
    expect(controls.isMenuActive).toBe(false);
    expect(controls.isControlsActive).toBe(true);
  });

  it.each([
    ["no stored value", {}, true, []],
    ["a stored true", { isControlsActive: true }, true, []],
    [
      "a stored false",
      { isControlsActive: false },
      false,
      ["set false", "save"],
    ],
  ])("after loading %s", async (_, values, shown, written) => {
    useSettingsHost(values);
    const controls = new SpaceControls();
    await controls.loadSetting();
    await settled();
    expect(controls.isControlsActive).toBe(shown);
    expect(writes()).toEqual(written);
    expect(fake.calls[0]).toEqual({
      op: "store_load",
      args: { path: "settings.json" },
    });
  });

  it("stores every toggle once the store is open", async () => {
    /** @type {Record<string, unknown>} */
    const values = {};
    useSettingsHost(values);
    const controls = new SpaceControls();
    await controls.loadSetting();
    controls.toggleControls();
    expect(controls.isControlsActive).toBe(false);
    await settled();
    controls.toggleControls();
    await settled();
    expect(writes()).toEqual(["set false", "save", "set true", "save"]);
    expect(values.isControlsActive).toBe(true);
  });

  it("shows but does not store a toggle made before the store is open", async () => {
    useSettingsHost({});
    const controls = new SpaceControls();
    controls.toggleControls();
    await settled();
    expect(controls.isControlsActive).toBe(false);
    expect(fake.calls).toEqual([]);
  });

  it.each([
    ["the store cannot be opened", "store_load", []],
    ["the key cannot be read", "store_get", ["set false", "save"]],
  ])(
    "keeps the toolbar shown and logs when %s",
    async (_, failing, writtenOnToggle) => {
      const log = vi.spyOn(console, "error").mockImplementation(() => {});
      useSettingsHost({ isControlsActive: false }, [failing]);
      const controls = new SpaceControls();
      await controls.loadSetting();
      expect(controls.isControlsActive).toBe(true);
      expect(log).toHaveBeenCalledExactlyOnceWith(
        "Failed to initialize persistent store:",
        expect.objectContaining({ message: `${failing} failed` }),
      );
      controls.toggleControls();
      await settled();
      expect(writes()).toEqual(writtenOnToggle);
    },
  );

  it.each(["store_set", "store_save"])(
    "keeps the new value and logs when %s fails",
    async (failing) => {
      const log = vi.spyOn(console, "error").mockImplementation(() => {});
      useSettingsHost({}, [failing]);
      const controls = new SpaceControls();
      await controls.loadSetting();
      controls.toggleControls();
      await settled();
      expect(controls.isControlsActive).toBe(false);
      expect(log).toHaveBeenCalledExactlyOnceWith(
        "Failed to persist menu state:",
        expect.objectContaining({ message: `${failing} failed` }),
      );
    },
  );
});
