// A document of thousands of blocks has thousands of placeholders side by side, and WebKit's
// layout after every change walks every shown sibling. So of each run of consecutive
// placeholders only the first is shown, as tall as the whole run (its own height, and the
// others' as its bottom padding), and the others are hidden. Every placeholder keeps its own
// block's height as its `style.height`.

export const PLACEHOLDER_CLASS = "offscreen-block";

/** Where each placeholder lies in its run: the run's shown element and the distance from its top. */
const places = new WeakMap();

const isPlaceholder = (element) =>
  element?.classList.contains(PLACEHOLDER_CLASS) ?? false;

const ownHeight = (element) => parseFloat(element.style.height) || 0;

function setStyle(style, name, value) {
  if (style[name] !== value) style[name] = value;
}

/**
 * The place of `element` on the page as if every placeholder were shown with its own height: for
 * a placeholder, the part of its run's shown element that stands for it.
 * @param {Element} element
 * @returns {{ top: number, bottom: number, height: number }}
 */
export function layoutRect(element) {
  const place = places.get(element);
  if (!place) return element.getBoundingClientRect();
  const top = place.head.getBoundingClientRect().top + place.offset;
  const height = ownHeight(element);
  return { top, bottom: top + height, height };
}

/**
 * The placeholders of one editor's element whose runs changed since they were last drawn: the
 * editor's node views tell of the elements they create, resize and destroy, and `redraw` draws
 * again only the runs around those, once the editor has put its elements in place.
 */
export class PlaceholderRuns {
  #touched = new Set();

  /** Gives the placeholder `element` its block's height. */
  setHeight(element, height) {
    setStyle(element.style, "height", `${height}px`);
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

function drawRun(member, drawn) {
  let head = member;
  while (isPlaceholder(head.previousElementSibling)) {
    head = head.previousElementSibling;
  }
  let offset = 0;
  for (let element = head; isPlaceholder(element);) {
    places.set(element, { head, offset });
    drawn.add(element);
    offset += ownHeight(element);
    const shown = element === head;
    setStyle(element.style, "display", shown ? "" : "none");
    if (!shown) setStyle(element.style, "paddingBottom", "");
    element = element.nextElementSibling;
  }
  setStyle(head.style, "paddingBottom", `${offset - ownHeight(head)}px`);
}
