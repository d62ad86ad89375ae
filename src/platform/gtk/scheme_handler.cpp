/*
 * Serves the web view's private-origin requests from the page files that WindowServices provides.
 * register_page_scheme passes the services to serve_request as raw user data. serve_request
 * refuses any URI that is not on the private origin and fails with not-found when page_file
 * returns an error. Otherwise finish_with_file streams the file's bytes back under its content
 * type.
 */
#include "platform/gtk/scheme_handler.hpp"

#include <string>

#include "platform/gtk/glib_handles.hpp"
#include "services/url_policy.hpp"
#include "support/log.hpp"

namespace vellumar::gtk {
namespace {

void finish_with_file(WebKitURISchemeRequest* request, PageFile file) {
  // The string is moved to the heap so GBytes can point straight at its buffer with no copy. The
  // free function deletes the string when the last GBytes reference goes.
  auto* bytes = new std::string(std::move(file.bytes));
  const GBytesPtr body(g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      bytes));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
  const auto length = static_cast<gint64>(g_bytes_get_size(body.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_content_type(response.get(), file.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& services = *static_cast<const WindowServices*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the private origin is answered; any other URI under this scheme ends with a permission
  // error.
  if (!is_private_origin(uri)) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not served"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  auto file = services.page_file(webkit_uri_scheme_request_get_path(request));
  if (!file) {
    log::debug(std::string("no page for ") + uri);
    // The error text from page_file becomes the request's error message.
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, file.error().c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  finish_with_file(request, std::move(*file));
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const WindowServices& services) {
  const std::string scheme(kPageScheme);
  // GLib user data is a non-const gpointer, hence the const_cast. The null destroy notify means
  // WebKit never frees the services; the caller keeps ownership.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_request,
                                         const_cast<WindowServices*>(&services), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vellumar::gtk
