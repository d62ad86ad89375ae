// @vitest-environment happy-dom
import { afterEach, expect, it } from "vitest";
import { loadStore } from "./index.js";
import { useFakeHost } from "$testing/fake-host.js";

let fake;

afterEach(() => fake.restore());

it("loads the store once and addresses every later call to its handle", async () => {
  const values = new Map([["isControlsActive", false]]);
  fake = useFakeHost({
    store_load: () => 7,
    store_get: ({ key }) => values.get(key) ?? null,
    store_set: ({ key, value }) => {
      values.set(key, value);
    },
    store_save: () => {},
  });

  const store = await loadStore("settings.json");
  expect(await store.get("isControlsActive")).toBe(false);
  await store.set("isControlsActive", true);
  expect(await store.get("isControlsActive")).toBe(true);
  expect(await store.get("missing")).toBeNull();
  await store.save();

  expect(fake.calls).toEqual([
    { op: "store_load", args: { path: "settings.json" } },
    { op: "store_get", args: { rid: 7, key: "isControlsActive" } },
    { op: "store_set", args: { rid: 7, key: "isControlsActive", value: true } },
    { op: "store_get", args: { rid: 7, key: "isControlsActive" } },
    { op: "store_get", args: { rid: 7, key: "missing" } },
    { op: "store_save", args: { rid: 7 } },
  ]);
});

it("fails to load when the host refuses the store", async () => {
  fake = useFakeHost({
    store_load: () => {
      throw new Error("permission denied");
    },
  });
  await expect(loadStore("settings.json")).rejects.toThrow("permission denied");
});
