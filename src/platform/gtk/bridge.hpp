#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

#include "bridge/bridge_message.hpp"
#include "platform/gtk/glib_handles.hpp"
#include "support/result.hpp"

namespace vellumar::gtk {

// Answers the pages' `host` script messages with `answer`. Calls run on worker threads
// and may overlap; replies are sent from the main loop. Messages and answers travel as lists of
// strings, a JSON header and the long texts beside it (see bridge_message.hpp): WebKit carries
// strings across processes far faster than the objects they would stand for, and a long text
// crosses without being escaped into JSON and parsed back. Only the given view, while it shows a
// page of the private origin, is answered.
class Bridge {
 public:
  using Answer = std::function<Result<BridgeMessage>(BridgeMessage message)>;

  // `answer` must outlive the bridge.
  Bridge(WebKitUserContentManager* content, WebKitWebView* view, const Answer& answer);
  // Waits for calls still running, so the services they use may be destroyed afterwards.
  ~Bridge();

  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  using Clock = std::chrono::steady_clock;
  // The calls under way and when a message last came or an answer last went: a page that is
  // saving shows it here.
  struct Traffic {
    int pending_calls = 0;
    Clock::time_point last_activity = Clock::now();
  };
  Clock::time_point last_activity() const { return traffic_.last_activity; }

 private:
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);

  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  const Answer& answer_;
  gulong handler_id_ = 0;
  Traffic traffic_;
};

}  // namespace vellumar::gtk
