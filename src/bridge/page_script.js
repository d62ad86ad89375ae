// Added by the host at document start to every page of the private origin, top frame only.
// Defines the pages' call into the host and hands some link clicks to the system.
(() => {
  const channel = window.webkit.messageHandlers.host;

  // Calls made together (in one task) travel to the host as one message, and their answers come
  // back as one: a burst of calls costs a single round trip. Messages are JSON text, which crosses
  // to the host much faster than the objects it stands for.
  let queued = [];

  const sendQueued = () => {
    const calls = queued;
    queued = [];
    channel
      .postMessage(JSON.stringify(calls.map(({ op, args }) => ({ op, args }))))
      .then(
        (answer) => {
          JSON.parse(answer).forEach((outcome, index) => {
            if ("error" in outcome)
              calls[index].reject(new Error(outcome.error));
            else calls[index].resolve(outcome.value);
          });
        },
        (reason) => {
          const error =
            reason instanceof Error ? reason : new Error(String(reason));
          for (const call of calls) call.reject(error);
        },
      );
  };

  const invoke = (op, args = {}) =>
    new Promise((resolve, reject) => {
      if (queued.push({ op, args, resolve, reject }) === 1)
        queueMicrotask(sendQueued);
    });

  Object.defineProperty(window, "vellumarHost", {
    value: Object.freeze({ invoke }),
  });

  const openableSchemes = new Set(["http:", "https:", "mailto:", "tel:"]);

  const linkToOpen = (event) => {
    if (
      event.defaultPrevented ||
      event.button !== 0 ||
      event.metaKey ||
      event.altKey
    )
      return null;
    const anchor = event.composedPath().find((node) => node.nodeName === "A");
    if (!anchor || !anchor.href) return null;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey)
      return null;
    try {
      const url = new URL(anchor.href);
      return openableSchemes.has(url.protocol) ? url.href : null;
    } catch {
      return null;
    }
  };

  // On the window, so that the page's own click handlers have run by then.
  window.addEventListener("click", (event) => {
    const url = linkToOpen(event);
    if (url === null) return;
    event.preventDefault();
    invoke("open_url", { url }).catch((error) =>
      console.error("Failed to open link:", error),
    );
  });
})();
