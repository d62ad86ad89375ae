// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { setCloseHandler } from "./index.js";

describe("setCloseHandler", () => {
  afterEach(() => setCloseHandler(null));

  it("installs a function whose promise settles after the handler's work", async () => {
    const steps = [];
    setCloseHandler(async () => {
      await Promise.resolve();
      steps.push("flushed");
    });

    const closing = window.vellumarBeforeClose();
    expect(closing).toBeInstanceOf(Promise);
    await closing;
    expect(steps).toEqual(["flushed"]);
  });

  it("turns a handler that throws into a rejected promise", async () => {
    setCloseHandler(() => {
      throw new Error("write failed");
    });
    await expect(window.vellumarBeforeClose()).rejects.toThrow("write failed");
  });

  it("replaces an earlier handler and removes it when given null", async () => {
    const calls = [];
    setCloseHandler(() => calls.push("first"));
    setCloseHandler(() => calls.push("second"));
    await window.vellumarBeforeClose();
    expect(calls).toEqual(["second"]);

    setCloseHandler(null);
    expect("vellumarBeforeClose" in window).toBe(false);
  });
});
