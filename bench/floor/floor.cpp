// The floor of the start-up benchmark: the least a GTK3 + WebKitGTK 4.1 program can do to show one
// page from a custom URI scheme, with WebKit's default settings. Vellumar's numbers are read
// against it.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstring>

namespace {

constexpr char kScheme[] = "floor";
constexpr char kStartUri[] = "floor://app/";
constexpr char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Floor</title></head>"
    "<body><h1>Floor</h1><p>One static page served from a custom scheme.</p></body></html>";

// Every request to the floor scheme gets the same page, whatever its path. The stream reads kPage
// in place without copying or freeing it, and the length given to WebKit is the same strlen, so
// the response length matches the bytes. g_autoptr releases this function's reference to the
// stream when it returns.
void serve_page(WebKitURISchemeRequest* request, gpointer) {
  g_autoptr(GInputStream) stream =
      g_memory_input_stream_new_from_data(kPage, strlen(kPage), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(strlen(kPage)),
                                   "text/html");
}

void report_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Only the finished event is printed, so the line marks when the page is loaded; the earlier
  // load events pass silently.
  if (event == WEBKIT_LOAD_FINISHED) {
    g_printerr("page loaded: %s\n", webkit_web_view_get_uri(view));
  }
}

gboolean report_map(GtkWidget*, GdkEvent*, gpointer) {
  g_printerr("window shown\n");
  // Returning FALSE lets other handlers of the map event run as well.
  return FALSE;
}

// This runs from the main loop when SIGTERM arrives. Destroying the window emits "destroy", which
// calls gtk_main_quit, so main returns 0. G_SOURCE_REMOVE drops the signal source after this one
// use.
gboolean close_window(gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_get_default();
  // The scheme is registered on the default context before the view is created from that context,
  // so the first load of kStartUri already finds serve_page.
  webkit_web_context_register_uri_scheme(context, kScheme, serve_page, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(report_map), nullptr);
  // SIGTERM becomes a main-loop callback, so the program ends through the window's destroy and
  // gtk_main's return rather than being killed outright.
  g_unix_signal_add(SIGTERM, close_window, window);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_signal_connect(view, "load-changed", G_CALLBACK(report_load), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kStartUri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
