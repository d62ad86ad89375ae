#pragma once

#include <webkit2/webkit2.h>

#include "platform/main_window.hpp"

namespace vellumar::gtk {

// Serves the pages' files on the private origin and marks that scheme secure and CORS-enabled
// (never local: module scripts would not load). `services` must outlive `context`.
void register_page_scheme(WebKitWebContext* context, const WindowServices& services);

}  // namespace vellumar::gtk
