/*
 * Implements the desktop with GIO. open_url launches the default handler for an address.
 * reveal_item asks the file manager over the session D-Bus to show an item and opens its folder
 * instead when that fails. Launches are handed to the default main context, and the calling thread
 * blocks until the main loop has run them.
 */
#include "platform/desktop.hpp"

#include <gio/gio.h>

#include <future>
#include <memory>
#include <string>

#include "platform/gtk/glib_handles.hpp"

namespace vellumar {
namespace {

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;
using gtk::GVariantPtr;

// After five seconds without an answer from the file manager, reveal_item falls back to opening
// the folder.
constexpr int kFileManagerTimeoutMs = 5000;

// Launching programs belongs to the main loop's thread: run it there and wait for the outcome.
Result<void> launch_default_for_uri(const std::string& uri) {
  // Lives in this stack frame; the callback may use it because future.get below does not return
  // before the callback has set the outcome.
  struct Launch {
    std::string uri;
    std::promise<Result<void>> outcome;
  } launch{uri, {}};
  auto future = launch.outcome.get_future();
  // Called from the thread that owns the default context, g_main_context_invoke runs the callback
  // at once, so future.get does not wait on itself.
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* launch = static_cast<Launch*>(data);
        GError* raw_error = nullptr;
        if (g_app_info_launch_default_for_uri(launch->uri.c_str(), nullptr, &raw_error)) {
          launch->outcome.set_value({});
        } else {
          GErrorPtr error(raw_error);
          launch->outcome.set_value(fail(error->message));
        }
        return G_SOURCE_REMOVE;
      },
      &launch);
  return future.get();
}

std::string file_uri(const std::filesystem::path& path) {
  // g_filename_to_uri gives NULL for a path it cannot convert, such as a relative one; that
  // becomes an empty string.
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

Result<void> show_items_over_dbus(const std::string& item_uri) {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  if (!bus) return fail(GErrorPtr(raw_error)->message);
  const char* uris[] = {item_uri.c_str(), nullptr};
  // ShowItems takes the list of URIs, here just the one item, and a startup id, left empty.
  const GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, &raw_error));
  if (!reply) return fail(GErrorPtr(raw_error)->message);
  return {};
}

// Opens addresses with the system's default handlers and shows files in the file manager.
class GtkDesktop final : public Desktop {
 public:
  Result<void> open_url(const std::string& url) override;
  Result<void> reveal_item(const std::filesystem::path& item) override;
};

Result<void> GtkDesktop::open_url(const std::string& url) {
  if (auto launched = launch_default_for_uri(url); !launched) {
    return fail("cannot open " + url + ": " + launched.error());
  }
  return {};
}

Result<void> GtkDesktop::reveal_item(const std::filesystem::path& item) {
  const std::string item_uri = file_uri(item);
  if (item_uri.empty()) return fail("cannot show " + item.string() + ": not a valid file name");
  auto shown = show_items_over_dbus(item_uri);
  if (shown) return {};
  // Without a file manager service, open the containing folder instead.
  auto opened = launch_default_for_uri(file_uri(item.parent_path()));
  if (opened) return {};
  // Both errors are kept, the D-Bus one first and the launch one second.
  return fail("cannot show " + item.string() + " in the file manager: " + shown.error() + "; " +
              opened.error());
}

}  // namespace

std::unique_ptr<Desktop> make_desktop() {
  return std::make_unique<GtkDesktop>();
}

}  // namespace vellumar
