#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/app_settings.hpp"
#include "bridge/bridge_message.hpp"
#include "platform/desktop.hpp"
#include "platform/known_folders.hpp"
#include "support/result.hpp"

namespace vellumar {

// A file of the pages as the web view gets it.
struct PageFile {
  std::string content_type;
  std::string bytes;
};

struct WindowServices {
  // The file for a request of the private origin, by the request's path (still percent-encoded,
  // without query or fragment). Runs on the main thread.
  std::function<Result<PageFile>(std::string_view url_path)> page_file;
  // The answer to one message of calls from the pages. Runs on worker threads, several at once.
  std::function<Result<BridgeMessage>(BridgeMessage message)> answer;
  Desktop& desktop;
};

// Opens the main window with the web view on the private origin and runs the event loop until
// the window is closed. With `allow_automation`, a WebDriver session may drive the window.
// `on_shown` runs on the main thread once the window is on screen.
Result<void> run_main_window(const AppSettings& settings, const KnownFolders& folders,
                             const WindowServices& services, bool allow_automation,
                             const std::function<void()>& on_shown);

}  // namespace vellumar
