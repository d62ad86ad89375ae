#include "platform/gtk/bridge.hpp"

#include <memory>
#include <string>

#include "bridge/call_batch.hpp"
#include "platform/gtk/glib_handles.hpp"
#include "services/url_policy.hpp"

namespace vellumar::gtk {
namespace {

constexpr const char* kChannel = "host";

using ReplyPtr = Owned<WebKitScriptMessageReply*, webkit_script_message_reply_unref>;

// One message on its way: answered on a worker thread, replied to from the main loop. Owned by
// its task.
struct PendingCall {
  const Dispatcher* dispatcher;
  std::string message;
  Result<std::string> answer;
  ReplyPtr reply;
  GObjectPtr<JSCContext> context;
  int* pending_calls;
};

void run_call(GTask*, gpointer, gpointer data, GCancellable*) {
  auto* call = static_cast<PendingCall*>(data);
  call->answer = answer_batch(*call->dispatcher, call->message);
}

void send_reply(GObject*, GAsyncResult* result, gpointer) {
  auto* call = static_cast<PendingCall*>(g_task_get_task_data(G_TASK(result)));
  if (call->answer) {
    GObjectPtr<JSCValue> value(jsc_value_new_string(call->context.get(), call->answer->c_str()));
    webkit_script_message_reply_return_value(call->reply.get(), value.get());
  } else {
    webkit_script_message_reply_return_error_message(call->reply.get(),
                                                     call->answer.error().c_str());
  }
  --*call->pending_calls;
}

void delete_call(gpointer call) {
  delete static_cast<PendingCall*>(call);
}

}  // namespace

Bridge::Bridge(WebKitUserContentManager* content, WebKitWebView* view, const Dispatcher& dispatcher)
    : content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      dispatcher_(dispatcher) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kChannel,
                                                                         nullptr);
  handler_id_ = g_signal_connect(content_.get(), "script-message-with-reply-received::host",
                                 G_CALLBACK(on_message), this);
}

Bridge::~Bridge() {
  g_signal_handler_disconnect(content_.get(), handler_id_);
  while (pending_calls_ > 0) g_main_context_iteration(nullptr, TRUE);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<Bridge*>(self);
  const char* uri = webkit_web_view_get_uri(bridge->view_.get());
  if (uri == nullptr || !is_private_origin(uri)) {
    webkit_script_message_reply_return_error_message(reply, "refused: not a page of this program");
    return TRUE;
  }
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "invalid message: not JSON text");
    return TRUE;
  }
  GCharPtr json(jsc_value_to_string(message));
  auto call = std::make_unique<PendingCall>(PendingCall{
      .dispatcher = &bridge->dispatcher_,
      .message = json.get(),
      .answer = {},
      .reply = ReplyPtr(webkit_script_message_reply_ref(reply)),
      .context = GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
      .pending_calls = &bridge->pending_calls_,
  });
  ++bridge->pending_calls_;
  GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, send_reply, nullptr));
  g_task_set_task_data(task.get(), call.release(), delete_call);
  g_task_run_in_thread(task.get(), run_call);
  return TRUE;
}

}  // namespace vellumar::gtk
