#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/dialog_wording.hpp"

namespace vellumar::gtk {

// Shows the pages' alerts, confirmations and prompts in the program's own dialog, titled with
// the product name, over `window`. A view driven by automation keeps WebKit's own handling, which
// the driver sees and answers.
void show_script_dialogs_in(WebKitWebView* view, GtkWindow* window,
                            const std::string& product_name);

// A modal message dialog over `window` in the program's look, with the buttons `wording` names:
// the accepting one answers GTK_RESPONSE_ACCEPT, the declining one GTK_RESPONSE_CANCEL. Not shown
// yet.
GtkWidget* create_message_dialog(GtkWindow* window, PageDialogKind kind, const char* message,
                                 const DialogWording& wording);

}  // namespace vellumar::gtk
