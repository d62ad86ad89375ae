// The heights of a large document's top-level blocks: measured while a block is drawn, keyed by
// its node (which an edit elsewhere leaves as the same object), and estimated from its text
// until then.
import { layoutRect } from "../layout-rect.js";
import { PlaceholderRuns } from "./placeholder-runs.js";

/** A block's height estimated from its text. */
function estimateHeight(node, metrics) {
  const { lineHeight, charsPerLine, blockGap } = metrics;
  if (node.isTextblock) {
    const lines = Math.max(
      1,
      Math.ceil(node.textContent.length / charsPerLine),
    );
    return lines * lineHeight + blockGap;
  }
  if (node.isLeaf) return lineHeight + blockGap;
  const heights = [];
  node.forEach((child) => heights.push(estimateHeight(child, metrics)));
  const isRow = node.type.spec.tableRole === "row";
  const inner = isRow
    ? Math.max(0, ...heights)
    : heights.reduce((sum, height) => sum + height, 0);
  return inner + (isRow ? 0 : blockGap);
}

// A line of ordinary text, laid out once beside the editor to learn its line height and the
// width of its characters.
const PROBE_TEXT =
  "The quick brown fox jumps over the lazy dog, 1234567890. ".repeat(2);

function measureProbeLine(view) {
  const probe = document.createElement("div");
  probe.style.cssText =
    "position:absolute;visibility:hidden;white-space:nowrap;margin:0;padding:0";
  probe.textContent = PROBE_TEXT;
  view.dom.parentElement.append(probe);
  const { width, height } = probe.getBoundingClientRect();
  probe.remove();
  return { charWidth: width / PROBE_TEXT.length, lineHeight: height };
}

function readMetrics(view) {
  const connected = view?.dom.isConnected && view.dom.parentElement;
  const fontSize = connected
    ? parseFloat(getComputedStyle(view.dom).fontSize)
    : 16;
  const line = connected ? measureProbeLine(view) : {};
  const charWidth = line.charWidth || fontSize / 2;
  const width = (connected && view.dom.clientWidth) || window.innerWidth;
  return {
    lineHeight: line.lineHeight || fontSize * 1.2,
    charsPerLine: Math.max(20, Math.floor(width / charWidth)),
    blockGap: fontSize,
  };
}

/**
 * What one editor knows about its blocks: the heights measured while they were drawn, the
 * views of the drawn blocks and the text metrics estimates start from.
 */
export class BlockHeights {
  measured = new WeakMap();
  drawnViews = new Set();
  runs = new PlaceholderRuns();
  metrics = null;
  estimates = new WeakMap();
  estimatedStartsOfDocs = new WeakMap();

  heightOf(node, view) {
    return this.measured.get(node) ?? this.estimateOf(node, view);
  }

  estimateOf(node, view) {
    let height = this.estimates.get(node);
    if (height === undefined) {
      this.metrics ??= readMetrics(view);
      height = estimateHeight(node, this.metrics);
      this.estimates.set(node, height);
    }
    return height;
  }

  /**
   * Where each top-level block of `doc` would start, from the first one's start, if every block
   * had its estimated height; one more entry for the end of the last block.
   */
  estimatedStarts(doc, view) {
    let starts = this.estimatedStartsOfDocs.get(doc);
    if (!starts) {
      starts = new Float64Array(doc.childCount + 1);
      doc.forEach((node, _offset, index) => {
        starts[index + 1] = starts[index] + this.estimateOf(node, view);
      });
      this.estimatedStartsOfDocs.set(doc, starts);
    }
    return starts;
  }

  /** Measures every drawn block not measured since it last changed. */
  measureDrawn() {
    for (const drawn of this.drawnViews) {
      if (this.measured.has(drawn.node) || !drawn.dom.isConnected) continue;
      const rect = drawn.dom.getBoundingClientRect();
      const next = drawn.dom.nextElementSibling;
      const height = next ? layoutRect(next).top - rect.top : rect.height;
      if (height > 0) this.measured.set(drawn.node, height);
    }
  }

  forgetMeasures() {
    this.measured = new WeakMap();
    this.metrics = null;
    this.estimates = new WeakMap();
    this.estimatedStartsOfDocs = new WeakMap();
  }
}
