/*
 * Makes the window and web view start black and requests GTK's dark theme variant. A window-level
 * CSS provider and the view's background colour both use the pages' black.
 */
#include "platform/gtk/window_look.hpp"

#include "platform/gtk/glib_handles.hpp"

namespace vellumar::gtk {
namespace {

constexpr GdkRGBA kPageBackground = {0.0, 0.0, 0.0, 1.0};
constexpr const char* kWindowStyle = "window { background-color: #000000; }";

}  // namespace

void apply_window_look(GtkWindow* window, WebKitWebView* view) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  webkit_web_view_set_background_color(view, &kPageBackground);

  GObjectPtr<GtkCssProvider> style(gtk_css_provider_new());
  // A length of -1 takes the string up to its NUL. Parse errors are not reported.
  gtk_css_provider_load_from_data(style.get(), kWindowStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(style.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace vellumar::gtk
