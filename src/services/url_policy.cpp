/*
 * Decides where the web view may go: pages on the private origin and about:blank stay in it, and a
 * link the user clicked is handed to the system only when it is an openable URL. A URL is openable
 * when it is printable ASCII with well-formed percent escapes and an allowed scheme, matched
 * ignoring case. http and https also need a "//" authority with a non-empty host and a numeric
 * port.
 */
#include "services/url_policy.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vellumar {

namespace {

constexpr std::array<std::string_view, 4> kOpenableSchemes = {"http", "https", "mailto", "tel"};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Web views hand over URLs already serialised to printable ASCII; anything else is malformed.
bool is_printable_ascii(std::string_view url) {
  // Space, DEL and every control character fall outside this range, so any of them rejects the
  // URL.
  return std::ranges::all_of(url, [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

bool has_valid_percent_escapes(std::string_view url) {
  for (std::size_t at = url.find('%'); at != std::string_view::npos; at = url.find('%', at + 1)) {
    // "%41" passes; "%4" at the end of the URL, or "%G1", fails.
    if (at + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[at + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(url[at + 2]))) {
      return false;
    }
  }
  return true;
}

// The scheme before the first ":", if it is well formed: a letter, then letters, digits, "+-.".
std::string_view scheme_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  // A colon at the start or no colon gives no scheme, and no scheme matches an openable one.
  if (colon == 0 || colon == std::string_view::npos) return {};
  const std::string_view scheme = url.substr(0, colon);
  const bool well_formed = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                           std::ranges::all_of(scheme, [](unsigned char c) {
                             return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                           });
  return well_formed ? scheme : std::string_view{};
}

// The host of an authority "[user@]host[:port]", or nothing when the authority is malformed.
std::string_view host_of(std::string_view authority) {
  // The last "@" splits off the user part: "a@b@host:80" leaves "host:80".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::size_t host_end = 0;
  // A bracketed literal keeps its brackets as the host: "[::1]:8080" gives "[::1]" with port
  // ":8080". What lies inside the brackets is not checked.
  if (authority.starts_with('[')) {
    host_end = authority.find(']');
    if (host_end == std::string_view::npos) return {};
    ++host_end;
  } else {
    // min turns npos into the end of the authority when there is no port.
    host_end = std::min(authority.find(':'), authority.size());
  }
  const std::string_view port = authority.substr(host_end);
  // A colon with no digits passes too, since all_of holds on an empty range.
  const bool port_ok =
      port.empty() ||
      (port.starts_with(':') &&
       std::ranges::all_of(port.substr(1), [](unsigned char c) { return std::isdigit(c); }));
  return port_ok ? authority.substr(0, host_end) : std::string_view{};
}

bool has_web_host(std::string_view rest) {
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  // The authority ends at the first "/", "?" or "#": "//a.b/x" checks "a.b", and "///x" has an
  // empty host and fails.
  return !host_of(rest.substr(0, rest.find_first_of("/?#"))).empty();
}

}  // namespace

bool is_private_origin(std::string_view uri) {
  const std::size_t scheme_end = kPageScheme.size();
  if (uri.size() < kPageOrigin.size() ||
      !equals_ignoring_case(uri.substr(0, scheme_end), kPageScheme) ||
      uri.substr(scheme_end, kPageOrigin.size() - scheme_end) != kPageOrigin.substr(scheme_end)) {
    return false;
  }
  const std::string_view rest = uri.substr(kPageOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_openable_url(std::string_view url) {
  if (!is_printable_ascii(url) || !has_valid_percent_escapes(url)) return false;
  const std::string_view scheme = scheme_of(url);
  const bool openable = std::ranges::any_of(kOpenableSchemes, [scheme](std::string_view known) {
    return equals_ignoring_case(scheme, known);
  });
  if (!openable) return false;
  // The text after the scheme's colon.
  const std::string_view rest = url.substr(scheme.size() + 1);
  if (equals_ignoring_case(scheme, "http") || equals_ignoring_case(scheme, "https")) {
    return has_web_host(rest);
  }
  // mailto and tel need only something after the colon.
  return !rest.empty();
}

NavigationDecision decide_navigation(std::string_view uri, bool user_link_click) {
  // These are allowed whether or not the user clicked.
  if (is_private_origin(uri) || uri == "about:blank") return NavigationDecision::Allow;
  if (user_link_click && is_openable_url(uri)) return NavigationDecision::OpenExternally;
  return NavigationDecision::Refuse;
}

}  // namespace vellumar
