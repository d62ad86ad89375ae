/*
 * Builds the application's fixed settings: product name, version, application id, start page, and
 * the main window's label, title and 1000×700 size.
 */
#include "app/app_settings.hpp"

namespace vellumar {

AppSettings assemble_app_settings() {
  return AppSettings{
      .product_name = "Vellumar",
      .version = "0.3.3",
      .app_id = "org.vellumar.Vellumar",
      .start_page = "index.html",
      .main_window = {.label = "main", .title = "Vellumar", .width = 1000, .height = 700},
  };
}

}  // namespace vellumar
