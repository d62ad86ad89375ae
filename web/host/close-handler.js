/**
 * Installs the page's work before the window closes. The host calls
 * `vellumarBeforeClose` and waits for it (asked to close again meanwhile, it
 * asks the user, unless the page has stopped calling the host for seconds):
 * the handler resolves with null when the window may close, or, when its
 * work failed, with a question. The host then calls `vellumarConfirmClose`, which asks it, and
 * closes only when the user agrees. A handler that gives nothing counts as null.
 * Passing null removes both.
 * @param {(() => string | null | void | Promise<string | null | void>) | null} handler
 */
export function setCloseHandler(handler) {
  if (!handler) {
    delete window.vellumarBeforeClose;
    delete window.vellumarConfirmClose;
    return;
  }
  let question = null;
  window.vellumarBeforeClose = async () => {
    question = (await handler()) ?? null;
    return question === null;
  };
  window.vellumarConfirmClose = () => question === null || confirm(question);
}
