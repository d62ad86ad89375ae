// A document of thousands of blocks has thousands of placeholders side by side, and WebKit's
// layout after every change walks every shown sibling. So of each run of consecutive
// placeholders only the first is shown, as tall as the whole run (its own height, and the
// others' as its bottom padding), and the others are hidden. Every placeholder keeps its own
// block's height as its `style.height`.

import { standIn } from "../layout-rect.js";

export const PLACEHOLDER_CLASS = "offscreen-block";

/**
 * What is known of each placeholder: its own height, the shown element of its run and its
 * distance from that element's top, and what its style was last set to (read back from here,
 * not from the style, since a run can hold thousands of placeholders).
 * @type {WeakMap<Element, { height: number, head?: Element, offset?: number, shown?: boolean, padding?: number }>}
 */
const placeholders = new WeakMap();

const isPlaceholder = (element) => placeholders.has(element);

/**
 * The placeholders of one editor's element whose runs changed since they were last drawn: the
 * editor's node views tell of the elements they create, resize and destroy, and `redraw` draws
 * again only the runs around those, once the editor has put its elements in place.
 */
export class PlaceholderRuns {
  #touched = new Set();

  /** Makes `element` a placeholder of a block `height` pixels tall. */
  setHeight(element, height) {
    const placeholder = placeholders.get(element);
    if (placeholder) placeholder.height = height;
    else {
      const created = { height };
      placeholders.set(element, created);
      standIn(element, created);
    }
    element.style.height = `${height}px`;
    this.#touched.add(element);
  }

  /** Notes a new top-level element, which may split a run or join two. */
  added(element) {
    this.#touched.add(element);
  }

  /** Notes that `element` is about to leave the page, joining or shortening the runs beside it. */
  removing(element) {
    this.#touched.delete(element);
    const { previousElementSibling, nextElementSibling } = element;
    if (previousElementSibling) this.#touched.add(previousElementSibling);
    if (nextElementSibling) this.#touched.add(nextElementSibling);
  }

  /** Draws again every run beside an element noted since the last time. */
  redraw() {
    const drawn = new Set();
    const redrawAround = (element) => {
      if (isPlaceholder(element) && !drawn.has(element)) {
        drawRun(element, drawn);
      }
    };
    for (const element of this.#touched) {
      if (!element.isConnected) continue;
      redrawAround(element);
      if (!isPlaceholder(element)) {
        redrawAround(element.previousElementSibling);
        redrawAround(element.nextElementSibling);
      }
    }
    this.#touched.clear();
  }
}

function setPadding(element, placeholder, padding) {
  if (placeholder.padding === padding) return;
  placeholder.padding = padding;
  element.style.paddingBottom = padding === 0 ? "" : `${padding}px`;
}

function setShown(element, placeholder, shown) {
  if (placeholder.shown === shown) return;
  placeholder.shown = shown;
  element.style.display = shown ? "" : "none";
}

function drawRun(member, drawn) {
  let head = member;
  while (isPlaceholder(head.previousElementSibling)) {
    head = head.previousElementSibling;
  }
  let offset = 0;
  for (let element = head; isPlaceholder(element);) {
    const placeholder = placeholders.get(element);
    placeholder.head = head;
    placeholder.offset = offset;
    offset += placeholder.height;
    drawn.add(element);
    setShown(element, placeholder, element === head);
    if (element !== head) setPadding(element, placeholder, 0);
    element = element.nextElementSibling;
  }
  const placeholder = placeholders.get(head);
  setPadding(head, placeholder, offset - placeholder.height);
}
