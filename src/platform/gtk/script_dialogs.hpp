#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace vellumar::gtk {

// Shows the pages' alerts, confirmations and prompts in the program's own dialog, titled with
// the product name, over `window`. A view driven by automation keeps WebKit's own handling, which
// the driver sees and answers.
void show_script_dialogs_in(WebKitWebView* view, GtkWindow* window,
                            const std::string& product_name);

}  // namespace vellumar::gtk
