#pragma once

#include <string_view>

namespace vellumar {

// The origin the page bundle is served from; the same on every start.
inline constexpr std::string_view kPageScheme = "vellumar";
inline constexpr std::string_view kPageOrigin = "vellumar://app";

// True for URLs on the private origin (scheme and host exactly, any path).
bool is_private_origin(std::string_view uri);

// True for addresses the system may be asked to open: http, https, mailto and tel.
bool is_openable_url(std::string_view url);

enum class NavigationDecision {
  Allow,           // stays in the web view
  OpenExternally,  // a link the user followed to an openable address: hand it to the system
  Refuse,
};

// Whether the web view may go to `uri`. `user_link_click` is true for a link the user clicked.
NavigationDecision decide_navigation(std::string_view uri, bool user_link_click);

}  // namespace vellumar
