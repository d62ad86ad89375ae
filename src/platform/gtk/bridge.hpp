#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/glib_handles.hpp"
#include "services/dispatcher.hpp"

namespace vellumar::gtk {

// Answers the pages' `host` script messages with the dispatcher. Calls run on worker threads
// and may overlap; replies are sent from the main loop. Messages and answers travel as lists of
// strings, a JSON header and the long texts beside it (see call_batch.hpp): WebKit carries strings
// across processes far faster than the objects they would stand for, and a long text crosses
// without being escaped into JSON and parsed back. Only the given view, while it shows a page of
// the private origin, is answered.
class Bridge {
 public:
  Bridge(WebKitUserContentManager* content, WebKitWebView* view, const Dispatcher& dispatcher);
  // Waits for calls still running, so the services they use may be destroyed afterwards.
  ~Bridge();

  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);

  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  const Dispatcher& dispatcher_;
  gulong handler_id_ = 0;
  int pending_calls_ = 0;
};

}  // namespace vellumar::gtk
