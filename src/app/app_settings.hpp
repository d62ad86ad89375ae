#pragma once

#include <string>

namespace vellumar {

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
};

// Fixed at build time.
struct AppSettings {
  std::string product_name;
  std::string version;
  std::string app_id;
  std::string start_page;
  WindowSettings main_window;
};

AppSettings assemble_app_settings();

}  // namespace vellumar
