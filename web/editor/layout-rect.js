// Where an element stands on the page. A block far from the window may be a placeholder hidden
// inside a run of them, laid out as a part of the run's one shown element; every other element
// stands where its own box is.

/** @type {WeakMap<Element, { head?: Element, offset?: number, height: number }>} */
const standIns = new WeakMap();

/**
 * Lets `element` stand, once `place.head` is set, for the part of that element's box from
 * `place.offset` down, `place.height` tall. `place` is read at each call of `layoutRect`, so its
 * owner may change it.
 * @param {Element} element
 * @param {{ head?: Element, offset?: number, height: number }} place
 */
export function standIn(element, place) {
  standIns.set(element, place);
}

/**
 * The place of `element` on the page as if every placeholder were shown with its own height: for
 * a placeholder, the part of its run's shown element that stands for it.
 * @param {Element} element
 * @returns {{ top: number, bottom: number, height: number }}
 */
export function layoutRect(element) {
  const place = standIns.get(element);
  if (place?.head === undefined) return element.getBoundingClientRect();
  const { head, offset, height } = place;
  const top = head.getBoundingClientRect().top + offset;
  return { top, bottom: top + height, height };
}
