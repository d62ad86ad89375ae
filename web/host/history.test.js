// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import {
  forgetDeletedSpace,
  listDeletedSpaces,
  listVersions,
  readVersionText,
  restoreDeletedSpace,
} from "./index.js";
import { createFakeHistory, useFakeHost } from "$testing/fake-host.js";

const spacePath = (name) => `Vellumar/Spaces/${name}.json`;

describe("history calls", () => {
  let fake;

  afterEach(() => fake.restore());

  it.each([
    [
      "history_versions",
      () => listVersions(spacePath("Notes")),
      { path: spacePath("Notes") },
    ],
    ["history_version_text", () => readVersionText(7), { id: 7 }],
    ["deleted_spaces", () => listDeletedSpaces(), {}],
    [
      "restore_deleted_space",
      () => restoreDeletedSpace(3, spacePath("Notes")),
      { id: 3, path: spacePath("Notes") },
    ],
    ["forget_deleted_space", () => forgetDeletedSpace(3), { id: 3 }],
  ])(
    "%s is called with its arguments and gives the host's result",
    async (op, call, args) => {
      const result = { answeredBy: op };
      fake = useFakeHost({ [op]: () => result });
      await expect(call()).resolves.toBe(result);
      expect(fake.calls).toEqual([{ op, args }]);
    },
  );
});

describe("the fake history", () => {
  let fake;
  let clock;
  let history;

  afterEach(() => fake.restore());

  function useHistory() {
    clock = 1000;
    history = createFakeHistory({ now: () => clock });
    fake = useFakeHost(history.handlers);
  }

  it("lists a space's versions newest first with their words added and removed, the same text once", async () => {
    useHistory();
    history.record(spacePath("Notes"), "one two");
    clock = 2000;
    history.record(spacePath("Notes"), "one two");
    history.record(spacePath("Notes"), "one three three");
    const versions = await listVersions(spacePath("Notes"));
    expect(
      versions.map(({ savedAt, size, wordsAdded, wordsRemoved }) => [
        savedAt,
        size,
        wordsAdded,
        wordsRemoved,
      ]),
    ).toEqual([
      [2000, 15, 2, 1],
      [1000, 7, 2, 0],
    ]);
    await expect(readVersionText(versions[1].id)).resolves.toBe("one two");
    await expect(listVersions(spacePath("Other"))).resolves.toEqual([]);
  });

  it("keeps a removed space until it is restored or forgotten", async () => {
    useHistory();
    history.record(spacePath("Gone"), "last text");
    history.record(spacePath("Forgotten"), "other");
    history.remove(spacePath("Gone"));
    history.remove(spacePath("Forgotten"));
    const [forgotten, gone] = await listDeletedSpaces();
    expect([forgotten.name, gone.name, gone.size]).toEqual([
      "Forgotten",
      "Gone",
      9,
    ]);
    history.files.set(spacePath("Gone"), "taken");
    await expect(
      restoreDeletedSpace(gone.id, spacePath("Gone")),
    ).rejects.toThrow("the file exists");
    await restoreDeletedSpace(gone.id, spacePath("Gone (restored)"));
    await forgetDeletedSpace(forgotten.id);
    expect(history.files.get(spacePath("Gone (restored)"))).toBe("last text");
    await expect(listDeletedSpaces()).resolves.toEqual([]);
    await expect(
      listVersions(spacePath("Gone (restored)")),
    ).resolves.toHaveLength(1);
  });
});
