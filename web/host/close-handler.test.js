// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { setCloseHandler } from "./index.js";

describe("setCloseHandler", () => {
  afterEach(() => {
    setCloseHandler(null);
    vi.unstubAllGlobals();
  });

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
    setCloseHandler(() => {
      calls.push("first");
    });
    setCloseHandler(() => {
      calls.push("second");
    });
    await window.vellumarBeforeClose();
    expect(calls).toEqual(["second"]);

    setCloseHandler(null);
    expect("vellumarBeforeClose" in window).toBe(false);
    expect("vellumarConfirmClose" in window).toBe(false);
  });

  it.each([
    { name: "nothing", answer: null, mayClose: true, asked: [] },
    {
      name: "a question, agreed to",
      answer: "Lose it?",
      agree: true,
      mayClose: false,
      asked: ["Lose it?"],
    },
    {
      name: "a question, refused",
      answer: "Lose it?",
      agree: false,
      mayClose: false,
      asked: ["Lose it?"],
    },
  ])(
    "a handler answering $name lets the window close or has it ask first",
    async ({ answer, agree, mayClose, asked }) => {
      const questions = [];
      vi.stubGlobal("confirm", (question) => {
        questions.push(question);
        return agree;
      });
      setCloseHandler(async () => answer);

      expect(await window.vellumarBeforeClose()).toBe(mayClose);
      expect(window.vellumarConfirmClose()).toBe(mayClose || agree);
      expect(questions).toEqual(asked);
    },
  );
});
