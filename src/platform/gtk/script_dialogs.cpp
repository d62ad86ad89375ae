/*
 * Replaces WebKit's alert, confirm and prompt handling with the program's GTK message dialogs.
 * show_script_dialogs_in connects on_script_dialog with a heap DialogTarget, which forget_target
 * frees when the connection ends. on_script_dialog builds the dialog through create_message_dialog
 * and keeps a reference to WebKit's question in a heap PendingAnswer. It returns TRUE, so the page
 * waits. on_response then writes the answer, closes the question and frees the PendingAnswer.
 * Automation and unknown dialog types return FALSE and keep WebKit's default handling.
 */
#include "platform/gtk/script_dialogs.hpp"

#include <memory>
#include <optional>

#include "support/owned.hpp"

namespace vellumar::gtk {
namespace {

struct DialogTarget {
  GtkWindow* window;
  // A copy rather than a reference, so the name lives as long as the signal connection.
  std::string product_name;
};

using ScriptDialogPtr = Owned<WebKitScriptDialog*, webkit_script_dialog_unref>;

// A dialog on screen and the page's question it answers.
struct PendingAnswer {
  ScriptDialogPtr question;
  GtkWidget* entry = nullptr;  // prompts only
};

std::optional<PageDialogKind> page_dialog_kind(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return PageDialogKind::Alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return PageDialogKind::Confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return PageDialogKind::Prompt;
    default:
      // Any other dialog type gets no kind, so on_script_dialog leaves it to WebKit.
      return std::nullopt;
  }
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  // Takes back ownership of the PendingAnswer made in on_script_dialog. The dialog is destroyed
  // below, so this handler runs once for it and the WebKit reference is dropped here.
  const std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  WebKitScriptDialog* question = pending->question.get();
  // Every other response, closing the dialog included, counts as declining.
  const bool accepted = response == GTK_RESPONSE_ACCEPT;
  switch (webkit_script_dialog_get_dialog_type(question)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(question, accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Left unset, the prompt answers null, as a cancelled one should.
      if (accepted) {
        webkit_script_dialog_prompt_set_text(question,
                                             gtk_entry_get_text(GTK_ENTRY(pending->entry)));
      }
      break;
    default:
      break;
  }
  // Closing releases the waiting page, so it must come after the answer is set.
  webkit_script_dialog_close(question);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

GtkWidget* add_prompt_entry(GtkWidget* dialog, WebKitScriptDialog* question) {
  GtkWidget* entry = gtk_entry_new();
  const char* default_text = webkit_script_dialog_prompt_get_default_text(question);
  gtk_entry_set_text(GTK_ENTRY(entry), default_text != nullptr ? default_text : "");
  // Enter in the entry triggers the dialog's default response: accept, unless the wording is
  // destructive.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_box_pack_end(GTK_BOX(area), entry, FALSE, FALSE, 0);
  return entry;
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* question, gpointer data) {
  // FALSE lets WebKit's own handler run, which the automation driver sees and answers.
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
  const auto kind = page_dialog_kind(webkit_script_dialog_get_dialog_type(question));
  if (!kind) return FALSE;
  const auto* target = static_cast<const DialogTarget*>(data);
  const char* message = webkit_script_dialog_get_message(question);
  GtkWidget* dialog = create_message_dialog(target->window, *kind, message,
                                            dialog_wording(*kind, message, target->product_name));
  // The extra reference keeps the question alive after this handler returns. Returning TRUE tells
  // WebKit the answer comes later.
  auto* pending = new PendingAnswer{ScriptDialogPtr(webkit_script_dialog_ref(question))};
  if (*kind == PageDialogKind::Prompt) pending->entry = add_prompt_entry(dialog, question);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_widget_show_all(dialog);
  return TRUE;
}

void forget_target(gpointer data, GClosure*) {
  delete static_cast<DialogTarget*>(data);
}

}  // namespace

GtkWidget* create_message_dialog(GtkWindow* window, PageDialogKind kind, const char* message,
                                 const DialogWording& wording) {
  GtkWidget* dialog = gtk_message_dialog_new(
      window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      kind == PageDialogKind::Alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "%s", message);
  gtk_window_set_title(GTK_WINDOW(dialog), wording.title.c_str());
  // An empty decline label leaves a single accepting button, as for alerts.
  if (!wording.decline_label.empty()) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), wording.decline_label.c_str(), GTK_RESPONSE_CANCEL);
  }
  GtkWidget* accept =
      gtk_dialog_add_button(GTK_DIALOG(dialog), wording.accept_label.c_str(), GTK_RESPONSE_ACCEPT);
  if (wording.destructive) {
    gtk_style_context_add_class(gtk_widget_get_style_context(accept), "destructive-action");
  }
  // For a destructive action the default is Cancel, so pressing Enter never confirms it by
  // accident.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                  wording.destructive ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_ACCEPT);
  return dialog;
}

void show_script_dialogs_in(WebKitWebView* view, GtkWindow* window,
                            const std::string& product_name) {
  // forget_target deletes the DialogTarget when the handler is disconnected or the view goes away.
  g_signal_connect_data(view, "script-dialog", G_CALLBACK(on_script_dialog),
                        new DialogTarget{window, product_name}, forget_target,
                        static_cast<GConnectFlags>(0));
}

}  // namespace vellumar::gtk
