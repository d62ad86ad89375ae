// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { invoke } from "./bridge.js";
import { useFakeHost } from "$testing/fake-host.js";

describe("invoke", () => {
  let fake;

  afterEach(() => fake?.restore());

  it("rejects with a clear error when the page runs without the host", async () => {
    expect(window.vellumarHost).toBeUndefined();
    await expect(invoke("exists", { path: "x" })).rejects.toThrow(
      'Cannot call host operation "exists": the Vellumar host bridge is not available',
    );
  });

  it("resolves with the host's result and sends empty arguments by default", async () => {
    fake = useFakeHost({ resolve_directory: () => "/home/u/Documents" });
    await expect(invoke("resolve_directory")).resolves.toBe(
      "/home/u/Documents",
    );
    expect(fake.calls).toEqual([{ op: "resolve_directory", args: {} }]);
  });

  it("rejects with the host's error text", async () => {
    fake = useFakeHost({
      read_text_file: () => {
        throw new Error("No such file or directory");
      },
    });
    await expect(invoke("read_text_file", { path: "a" })).rejects.toThrow(
      "No such file or directory",
    );
  });
});
