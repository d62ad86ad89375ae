// Added by the host at document start to every page of the private origin, top frame only.
// Defines the pages' call into the host and hands some link clicks to the system.
(() => {
  const channel = window.webkit.messageHandlers.host;

  // Calls made together (in one task) travel to the host as one message, and their answers come
  // back as one: a burst of calls costs a single round trip. A message is a list of strings: a
  // JSON header listing the calls, then the long string arguments, which cross unescaped beside
  // it. Strings cross to the host much faster than the objects they stand for.
  let queued = [];

  // String arguments at least this long travel beside the header.
  const LONG_TEXT_LENGTH = 1024;

  // A call's arguments split into those the header holds and those that travel beside it, which
  // it names by their position in `message` and their length in UTF-16 code units. The host
  // refuses a text of another length: its conversion to UTF-8 stops at an unpaired surrogate.
  const splitArguments = (args, message) => {
    if (args === null || typeof args !== "object" || Array.isArray(args))
      return { args };
    const inHeader = {};
    const texts = {};
    for (const [name, value] of Object.entries(args)) {
      if (typeof value === "string" && value.length >= LONG_TEXT_LENGTH)
        texts[name] = { index: message.push(value) - 1, length: value.length };
      else inHeader[name] = value;
    }
    return Object.keys(texts).length > 0
      ? { args: inHeader, texts }
      : { args: inHeader };
  };

  const messageOf = (calls) => {
    const message = [""];
    message[0] = JSON.stringify(
      calls.map(({ op, args }) => ({ op, ...splitArguments(args, message) })),
    );
    return message;
  };

  // The answer is a list of strings too: a JSON header with each call's outcome, a long string
  // value being the text at the position it names.
  const settle = (calls, answer) => {
    JSON.parse(answer[0]).forEach((outcome, index) => {
      if ("error" in outcome) calls[index].reject(new Error(outcome.error));
      else
        calls[index].resolve(
          "text" in outcome ? answer[outcome.text] : outcome.value,
        );
    });
  };

  const sendQueued = () => {
    const calls = queued;
    queued = [];
    channel.postMessage(messageOf(calls)).then(
      (answer) => settle(calls, answer),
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
