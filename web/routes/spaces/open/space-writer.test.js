import { describe, expect, it, vi } from "vitest";
import { createSpaceWriter } from "./space-writer.js";

/**
 * A write function whose calls stay open until the test settles them, and
 * which records how many writes were under way at once.
 */
function heldWrites() {
  const calls = [];
  let inFlight = 0;
  let mostInFlight = 0;
  const write = vi.fn((target, text) => {
    inFlight += 1;
    mostInFlight = Math.max(mostInFlight, inFlight);
    return new Promise((resolve, reject) => {
      calls.push({
        target,
        text,
        succeed: () => {
          inFlight -= 1;
          resolve();
        },
        fail: () => {
          inFlight -= 1;
          reject(new Error("disk full"));
        },
      });
    });
  });
  return {
    write,
    calls,
    written: () => calls.map(({ target, text }) => [target.name, text]),
    mostInFlight: () => mostInFlight,
  };
}

// Lets the writer's promise chain move on after a write settles.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const spaceA = { name: "A" };
const spaceB = { name: "B" };

describe("createSpaceWriter", () => {
  it("writes one text at a time and, after a running write, only the newest waiting text", async () => {
    const writes = heldWrites();
    const writer = createSpaceWriter(writes.write);

    writer.save(spaceA, "v1");
    writer.save(spaceA, "v2");
    writer.save(spaceA, "v3");
    writer.save(spaceA, "v4");
    await settle();
    expect(writes.written()).toEqual([["A", "v1"]]);

    writes.calls[0].succeed();
    await settle();
    expect(writes.written()).toEqual([
      ["A", "v1"],
      ["A", "v4"],
    ]);
    writes.calls[1].succeed();
    await writer.idle();
    expect(writes.mostInFlight()).toBe(1);
  });

  it("does not write a waiting text equal to the one just written", async () => {
    const writes = heldWrites();
    const writer = createSpaceWriter(writes.write);

    writer.save(spaceA, "same");
    writer.save(spaceA, "other");
    writer.save(spaceA, "same");
    writes.calls[0].succeed();
    await writer.idle();

    expect(writes.written()).toEqual([["A", "same"]]);
  });

  it("keeps the waiting texts of different spaces apart, each going to its own space", async () => {
    const writes = heldWrites();
    const writer = createSpaceWriter(writes.write);

    writer.save(spaceA, "a1");
    writer.save(spaceA, "a2");
    writer.save(spaceB, "b1");
    for (let index = 0; index < 2; index += 1) {
      await settle();
      writes.calls[index].succeed();
    }
    await settle();
    writes.calls[2].succeed();
    await writer.idle();

    expect(writes.written()).toEqual([
      ["A", "a1"],
      ["A", "a2"],
      ["B", "b1"],
    ]);
    expect(writes.mostInFlight()).toBe(1);
  });

  it("after a failed write goes on with later saves, and a flush writes the failed text again", async () => {
    const writes = heldWrites();
    const onError = vi.fn();
    const writer = createSpaceWriter(writes.write, { onError });

    writer.save(spaceA, "lost?");
    writes.calls[0].fail();
    await writer.idle();
    expect(onError).toHaveBeenCalledWith(new Error("disk full"));

    const flushed = writer.flush(spaceA);
    await settle();
    expect(writes.written().at(-1)).toEqual(["A", "lost?"]);
    writes.calls[1].succeed();
    await expect(flushed).resolves.toBe(true);

    writer.save(spaceA, "next");
    await settle();
    expect(writes.written().at(-1)).toEqual(["A", "next"]);
    writes.calls[2].succeed();
    await writer.idle();
  });

  it("does not write again a failed text that a newer save replaced", async () => {
    const writes = heldWrites();
    const writer = createSpaceWriter(writes.write, { onError: () => {} });

    writer.save(spaceA, "old");
    writer.save(spaceA, "new");
    writes.calls[0].fail();
    await settle();
    writes.calls[1].succeed();
    await expect(writer.flush(spaceA)).resolves.toBe(true);

    expect(writes.written()).toEqual([
      ["A", "old"],
      ["A", "new"],
    ]);
  });

  it("reports a flush whose write fails again, for that space only", async () => {
    const writes = heldWrites();
    const writer = createSpaceWriter(writes.write, { onError: () => {} });

    writer.save(spaceA, "text");
    const flushedA = writer.flush(spaceA);
    writes.calls[0].fail();
    await settle();
    writes.calls[1].fail();
    await expect(flushedA).resolves.toBe(false);

    const flushedB = writer.flush(spaceB);
    await settle();
    writes.calls[2].fail();
    await expect(flushedB).resolves.toBe(true);
    const flushedAll = writer.flush();
    await settle();
    writes.calls[3].fail();
    await expect(flushedAll).resolves.toBe(false);
  });

  it("runs an operation between writes and holds later writes until it has settled", async () => {
    const writes = heldWrites();
    const writer = createSpaceWriter(writes.write);
    const steps = [];
    /** @type {(value?: unknown) => void} */
    let finishOperation;

    writer.save(spaceA, "before");
    const operation = writer.run(async () => {
      steps.push(`operation after ${writes.calls.length} write(s)`);
      await new Promise((resolve) => (finishOperation = resolve));
      return "renamed";
    });
    await settle();
    expect(steps).toEqual([]);

    writes.calls[0].succeed();
    await settle();
    expect(steps).toEqual(["operation after 1 write(s)"]);
    writer.save(spaceA, "during");
    await settle();
    expect(writes.calls).toHaveLength(1);

    finishOperation();
    await expect(operation).resolves.toBe("renamed");
    await settle();
    expect(writes.written().at(-1)).toEqual(["A", "during"]);
    writes.calls[1].succeed();
    await writer.idle();
    expect(writes.mostInFlight()).toBe(1);
  });

  it("passes an operation's failure to its caller and goes on writing", async () => {
    const writes = heldWrites();
    const onError = vi.fn();
    const writer = createSpaceWriter(writes.write, { onError });

    await expect(
      writer.run(async () => {
        throw new Error("refused");
      }),
    ).rejects.toThrow("refused");
    writer.save(spaceA, "text");
    await settle();
    writes.calls[0].succeed();
    await expect(writer.flush(spaceA)).resolves.toBe(true);
    expect(onError).not.toHaveBeenCalled();
  });

  it("tells when no failed text is left and which spaces hold unsaved text", async () => {
    const writes = heldWrites();
    const onAllSaved = vi.fn();
    const writer = createSpaceWriter(writes.write, {
      onError: () => {},
      onAllSaved,
    });

    writer.save(spaceA, "a1");
    writer.save(spaceB, "b1");
    await settle();
    expect([writer.hasUnsaved(spaceA), writer.hasUnsaved(spaceB)]).toEqual([
      false,
      true,
    ]);
    writes.calls[0].fail();
    await settle();
    expect(writer.hasUnsaved(spaceA)).toBe(true);
    writes.calls[1].succeed();
    await settle();
    expect(onAllSaved).not.toHaveBeenCalled();

    const flushing = writer.flush();
    await settle();
    writes.calls[2].succeed();
    await expect(flushing).resolves.toBe(true);
    expect(onAllSaved).toHaveBeenCalledOnce();
    expect([writer.hasUnsaved(spaceA), writer.hasUnsaved(spaceB)]).toEqual([
      false,
      false,
    ]);
  });
});
