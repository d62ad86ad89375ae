#pragma once

#include <glib-object.h>
#include <glib.h>

#include "support/owned.hpp"

namespace vellumar::gtk {

// Owns one reference to a GObject.
template <class T>
using GObjectPtr = Owned<T*, g_object_unref>;

using GErrorPtr = Owned<GError*, g_error_free>;
using GCharPtr = Owned<gchar*, g_free>;
using GBytesPtr = Owned<GBytes*, g_bytes_unref>;
using GVariantPtr = Owned<GVariant*, g_variant_unref>;
using GPtrArrayPtr = Owned<GPtrArray*, g_ptr_array_unref>;

}  // namespace vellumar::gtk
