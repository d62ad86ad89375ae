#pragma once

#include <functional>

#include "app/app_settings.hpp"
#include "bundle/page_bundle.hpp"
#include "platform/desktop.hpp"
#include "platform/known_folders.hpp"
#include "services/dispatcher.hpp"
#include "support/result.hpp"

namespace vellumar {

struct WindowServices {
  const PageBundle& bundle;
  const Dispatcher& dispatcher;
  Desktop& desktop;
};

// Opens the main window with the web view on the private origin and runs the event loop until
// the window is closed. With `allow_automation`, a WebDriver session may drive the window.
// `on_shown` runs on the main thread once the window is on screen.
Result<void> run_main_window(const AppSettings& settings, const KnownFolders& folders,
                             const WindowServices& services, bool allow_automation,
                             const std::function<void()>& on_shown);

}  // namespace vellumar
