#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vellumar::gtk {

// Dresses the main window like its pages before anything is drawn: the pages' black behind the
// window and the web view from the first frame (no light flash while the page loads), the dark
// variant of the theme for the program's windows and dialogs.
void apply_window_look(GtkWindow* window, WebKitWebView* view);

}  // namespace vellumar::gtk
