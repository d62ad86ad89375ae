/*
 * Deleters that let std::unique_ptr release GLib memory: a reference drop for GObjects,
 * g_error_free for errors and g_free for strings.
 */
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace vellumar::gtk {

// Drops only this owner's reference; the object is freed once no other reference remains.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Owns one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<gchar, GFree>;

}  // namespace vellumar::gtk
