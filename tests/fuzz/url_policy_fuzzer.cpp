// Addresses reach the URL policy from the web view's navigations and from links in spaces. Whatever
// the bytes, the policy must hand the system only a well-formed address of an openable scheme, and
// only for a link the user clicked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/url_policy.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = static_cast<char>(text[i] | 0x20);
    if (lower != prefix[i]) return false;
  }
  return true;
}

bool has_openable_scheme(std::string_view url) {
  for (const std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (starts_with_ignoring_case(url, scheme)) return true;
  }
  return false;
}

bool is_printable_ascii(std::string_view url) {
  for (const unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  using vellumar::NavigationDecision;

  const bool openable = vellumar::is_openable_url(url);
  if (openable) require(has_openable_scheme(url) && is_printable_ascii(url));

  require(vellumar::decide_navigation(url, false) != NavigationDecision::OpenExternally);
  const NavigationDecision clicked = vellumar::decide_navigation(url, true);
  if (clicked == NavigationDecision::OpenExternally) require(openable);
  if (clicked == NavigationDecision::Allow) {
    require(vellumar::is_private_origin(url) || url == "about:blank");
  }
  return 0;
}
