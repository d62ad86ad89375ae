#pragma once

#include <string>

namespace vellumar {

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
};

// Fixed at build time: the version and the application id come from the build settings.
struct AppSettings {
  std::string version;
  std::string app_id;
  WindowSettings main_window;
};

AppSettings assemble_app_settings();

}  // namespace vellumar
