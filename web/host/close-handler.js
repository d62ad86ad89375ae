/**
 * Installs the function the host calls, and waits for a few seconds, before
 * it closes the window. Passing null removes it.
 * @param {(() => unknown) | null} handler
 */
export function setCloseHandler(handler) {
  if (handler) {
    window.vellumarBeforeClose = async () => handler();
  } else {
    delete window.vellumarBeforeClose;
  }
}
