#pragma once

#include <webkit2/webkit2.h>

#include "bundle/page_bundle.hpp"

namespace vellumar::gtk {

// Serves the page bundle on the private origin and marks that scheme secure and CORS-enabled
// (never local: module scripts would not load). `bundle` must outlive `context`.
void register_page_scheme(WebKitWebContext* context, const PageBundle& bundle);

}  // namespace vellumar::gtk
