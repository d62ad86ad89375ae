/*
 * Table tests for three URL rules. is_private_origin accepts only the host "app" on the vellumar
 * scheme. is_openable_url accepts only well-formed web, mail and phone addresses.
 * decide_navigation combines the two with whether the user clicked a link. Each failing row is
 * reported with its URL, and clicks are marked too.
 */
#include "services/url_policy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

// expected is the boolean the checked function must return for url.
struct UrlCase {
  std::string url;
  bool expected;
};

TEST(IsPrivateOrigin, AcceptsOnlyTheAppHostOfThePageScheme) {
  // The scheme compares case-insensitively ("VELLUMAR" passes) but the host must be exactly
  // lowercase "app". Userinfo ("app@evil"), a port ("app:80"), a longer host and the form without
  // "//" are all refused.
  const UrlCase cases[] = {
      {"vellumar://app", true},
      {"vellumar://app/", true},
      {"vellumar://app/spaces/open?path=Notes", true},
      {"vellumar://app?x=1", true},
      {"vellumar://app#top", true},
      {"VELLUMAR://app/index.html", true},
      {"vellumar://app.evil/", false},
      {"vellumar://app@evil/", false},
      {"vellumar://app:80/", false},
      {"vellumar://APP/", false},
      {"vellumar://ap", false},
      {"vellumar:app/", false},
      {"https://app/", false},
      {"xvellumar://app/", false},
      {"", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(is_private_origin(url), expected) << url;
}

TEST(IsOpenableUrl, AcceptsWellFormedWebMailAndPhoneAddresses) {
  // Refused forms include other schemes, a missing or empty host, a non-numeric port, an unclosed
  // IPv6 bracket, an empty mailto or tel body, a space, control or non-ASCII byte anywhere, a bad
  // percent escape, and a missing scheme.
  const UrlCase cases[] = {
      {"https://example.com", true},
      {"https://example.com/a/b?q=1#frag", true},
      {"http://user:pw@example.com:8080/", true},
      {"https://[2001:db8::1]/", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"Http://example.com", true},
      {"mailto:ada@example.com", true},
      {"MAILTO:ada@example.com?subject=Hi%20there", true},
      {"tel:+15551234567", true},
      {"TEL:+1-555-123", true},
      {"javascript:alert(1)", false},
      {"JavaScript://example.com/%0aalert(1)", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://example.com/", false},
      {"vellumar://app/", false},
      {"https://", false},
      {"https:///path", false},
      {"https://:443/", false},
      {"https://user@/", false},
      {"https:example.com", false},
      {"https://example.com:80x/", false},
      {"https://[2001:db8::1/", false},
      {"mailto:", false},
      {"tel:", false},
      {"https://exa mple.com/", false},
      {" https://example.com/", false},
      {"https://example.com/\n", false},
      {"https://example.com/\t", false},
      {"https://example.com/\x7f", false},
      {"https://ex\xc3\xa4mple.com/", false},
      {"https://example.com/%zz", false},
      {"https://example.com/%4", false},
      {"//example.com/", false},
      {"example.com", false},
      {"", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(is_openable_url(url), expected) << url;
}

struct NavigationCase {
  std::string uri;
  bool user_link_click;
  NavigationDecision expected;
};

TEST(DecideNavigation, KeepsTheViewOnThePrivateOriginAndHandsClickedLinksOut) {
  using enum NavigationDecision;
  // A private-origin URL and about:blank are allowed whether clicked or not. An openable URL opens
  // externally only when clicked and is refused otherwise. Everything else, such as about:srcdoc,
  // data: or a lookalike host, is refused even when clicked.
  const NavigationCase cases[] = {
      {"vellumar://app/spaces", false, Allow},
      {"vellumar://app/spaces", true, Allow},
      {"about:blank", false, Allow},
      {"https://example.com/", true, OpenExternally},
      {"mailto:ada@example.com", true, OpenExternally},
      {"https://example.com/", false, Refuse},
      {"javascript:alert(1)", true, Refuse},
      {"file:///etc/passwd", true, Refuse},
      {"vellumar://app.evil/", true, Refuse},
      {"about:srcdoc", false, Refuse},
      {"data:text/html,x", false, Refuse},
  };
  for (const auto& [uri, user_link_click, expected] : cases) {
    EXPECT_EQ(decide_navigation(uri, user_link_click), expected)
        << uri << (user_link_click ? " (clicked)" : "");
  }
}

}  // namespace
}  // namespace vellumar
