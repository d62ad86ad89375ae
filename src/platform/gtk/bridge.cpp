/*
 * Carries the page's `host` script messages to the answer function and back. on_message runs on
 * the main loop. It checks the view's address and the shape of the message, then hands a
 * PendingCall to a GTask. run_call converts the texts and calls the answer on a worker thread.
 * send_reply, back on the main loop, turns the result into a JavaScript list or an error message.
 * The Traffic counter goes up before each task starts and down in send_reply, and the destructor
 * waits on that counter.
 */
#include "platform/gtk/bridge.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/glib_handles.hpp"
#include "services/url_policy.hpp"

namespace vellumar::gtk {
namespace {

// Must match the detail of the signal connected in the constructor,
// "script-message-with-reply-received::host", or no message reaches on_message.
constexpr const char* kChannel = "host";

using ReplyPtr = Owned<WebKitScriptMessageReply*, webkit_script_message_reply_unref>;

// One message on its way: answered on a worker thread, replied to from the main loop. Owned by
// its task.
struct PendingCall {
  // Points at the bridge's answer_, used on the worker thread; the bridge's destructor keeps the
  // bridge alive until every send_reply has run.
  const Bridge::Answer* answer_batch;
  std::vector<GBytesPtr> message;
  Result<BridgeMessage> answer;
  // An extra reference, so the reply can still be answered from send_reply after on_message has
  // returned.
  ReplyPtr reply;
  // The page's script context, kept so send_reply can create the answer's values in it.
  GObjectPtr<JSCContext> context;
  Bridge::Traffic* traffic;
};

std::string text_of(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return {data, size};
}

// The UTF-8 bytes of each text of a message, a list of strings. The conversion keeps NUL
// characters and stops at an unpaired surrogate, which the page's announced lengths reveal.
Result<std::vector<GBytesPtr>> read_message(JSCValue* message) {
  if (!jsc_value_is_array(message)) return fail("invalid message: not a list of texts");
  GObjectPtr<JSCValue> length(jsc_value_object_get_property(message, "length"));
  // The page's length arrives as a JavaScript number, so it is read as a double and cast.
  const auto count = static_cast<guint>(jsc_value_to_double(length.get()));
  std::vector<GBytesPtr> texts;
  texts.reserve(count);
  for (guint index = 0; index < count; ++index) {
    GObjectPtr<JSCValue> text(jsc_value_object_get_property_at_index(message, index));
    GBytesPtr bytes(jsc_value_is_string(text.get()) ? jsc_value_to_string_as_bytes(text.get())
                                                    : nullptr);
    if (!bytes) return fail("invalid message: not a list of texts");
    texts.push_back(std::move(bytes));
  }
  // An empty list fails as well, because run_call takes the first text as the header.
  if (texts.empty()) return fail("invalid message: not a list of texts");
  return texts;
}

void run_call(GTask*, gpointer, gpointer data, GCancellable*) {
  auto* call = static_cast<PendingCall*>(data);
  // Example: the texts ["{…}", "a", "b"] become the header "{…}" and the texts {"a", "b"}.
  BridgeMessage message{.header = text_of(call->message.front().get()), .texts = {}};
  message.texts.reserve(call->message.size() - 1);
  for (auto text = call->message.begin() + 1; text != call->message.end(); ++text) {
    message.texts.push_back(text_of(text->get()));
  }
  // The strings above are copies, so the bytes are released before the answer runs rather than
  // held beside them.
  call->message.clear();
  call->answer = (*call->answer_batch)(std::move(message));
}

JSCValue* new_string(JSCContext* context, const std::string& text) {
  // g_bytes_new_static wraps the string's buffer without copying, so `text` must stay alive for
  // this call; answer_value keeps the answer alive throughout.
  GBytesPtr bytes(g_bytes_new_static(text.data(), text.size()));
  return jsc_value_new_string_from_bytes(context, bytes.get());
}

// The answer as the list of strings the page reads.
GObjectPtr<JSCValue> answer_value(JSCContext* context, const BridgeMessage& answer) {
  // The array holds one reference to each new value and drops it with g_object_unref when the
  // array is freed.
  GPtrArrayPtr values(g_ptr_array_new_with_free_func(g_object_unref));
  g_ptr_array_add(values.get(), new_string(context, answer.header));
  for (const auto& text : answer.texts) g_ptr_array_add(values.get(), new_string(context, text));
  return GObjectPtr<JSCValue>(jsc_value_new_array_from_garray(context, values.get()));
}

void send_reply(GObject*, GAsyncResult* result, gpointer) {
  auto* call = static_cast<PendingCall*>(g_task_get_task_data(G_TASK(result)));
  if (call->answer) {
    const auto value = answer_value(call->context.get(), *call->answer);
    webkit_script_message_reply_return_value(call->reply.get(), value.get());
  } else {
    webkit_script_message_reply_return_error_message(call->reply.get(),
                                                     call->answer.error().c_str());
  }
  // Lowered only after the reply has gone; the destructor loops until this reaches zero.
  --call->traffic->pending_calls;
  call->traffic->last_activity = Bridge::Clock::now();
}

void delete_call(gpointer call) {
  // The task's free function for its data: deleting the call releases its reply and context
  // references.
  delete static_cast<PendingCall*>(call);
}

}  // namespace

Bridge::Bridge(WebKitUserContentManager* content, WebKitWebView* view, const Answer& answer)
    : content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      answer_(answer) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kChannel,
                                                                         nullptr);
  handler_id_ = g_signal_connect(content_.get(), "script-message-with-reply-received::host",
                                 G_CALLBACK(on_message), this);
}

Bridge::~Bridge() {
  // Disconnecting first stops new calls. The loop below then runs the main context until every
  // send_reply has run, since each one touches traffic_.
  g_signal_handler_disconnect(content_.get(), handler_id_);
  while (traffic_.pending_calls > 0) g_main_context_iteration(nullptr, TRUE);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<Bridge*>(self);
  bridge->traffic_.last_activity = Clock::now();
  const char* uri = webkit_web_view_get_uri(bridge->view_.get());
  // Refuses every page but the program's own, and refuses when the view has no address at all.
  if (uri == nullptr || !is_private_origin(uri)) {
    webkit_script_message_reply_return_error_message(reply, "refused: not a page of this program");
    return TRUE;
  }
  auto texts = read_message(message);
  if (!texts) {
    webkit_script_message_reply_return_error_message(reply, texts.error().c_str());
    return TRUE;
  }
  auto call = std::make_unique<PendingCall>(PendingCall{
      .answer_batch = &bridge->answer_,
      .message = std::move(*texts),
      .answer = {},
      .reply = ReplyPtr(webkit_script_message_reply_ref(reply)),
      .context = GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
      .traffic = &bridge->traffic_,
  });
  // Raised before the task starts, so the destructor cannot miss a call that is under way.
  ++bridge->traffic_.pending_calls;
  GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, send_reply, nullptr));
  // From here the task owns the call, and delete_call frees it with the task.
  g_task_set_task_data(task.get(), call.release(), delete_call);
  // run_call runs on GLib's thread pool; send_reply comes back on the thread-default main context
  // where the task was created.
  g_task_run_in_thread(task.get(), run_call);
  return TRUE;
}

}  // namespace vellumar::gtk
