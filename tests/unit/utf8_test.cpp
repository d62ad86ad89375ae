#include "support/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vellumar {
namespace {

TEST(Utf8, AcceptsWellFormedTextUpToTheLastCodePoint) {
  for (const std::string text :
       {"", "plain", "\x7f", "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "caf\xc3\xa9", "\xed\x9f\xbf",
        "\xee\x80\x80", "\xef\xbf\xbf", "\xf0\x90\x80\x80", "Welcome \xf0\x9f\x8e\x89",
        "\xf4\x8f\xbf\xbf"}) {
    EXPECT_TRUE(is_valid_utf8(text)) << testing::PrintToString(text);
  }
  EXPECT_TRUE(is_valid_utf8(std::string("a\0b", 3)));
}

TEST(Utf8, RefusesMalformedSequences) {
  for (const std::string text :
       {"\x80",              // lone continuation byte
        "\xc3",              // truncated at the end
        "\xe2\x82",          // truncated three-byte sequence
        "\xe2\x82x",         // continuation missing
        "\xc0\xaf",          // overlong "/"
        "\xc1\xbf",          // overlong
        "\xe0\x9f\xbf",      // overlong three-byte form
        "\xf0\x8f\xbf\xbf",  // overlong four-byte form
        "\xed\xa0\x80",      // high surrogate
        "\xed\xbf\xbf",      // low surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80", "\xfe", "\xff", "caf\xe9"}) {
    EXPECT_FALSE(is_valid_utf8(text)) << testing::PrintToString(text);
  }
}

TEST(Utf8, CountsUtf16CodeUnits) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"plain", 5},
      {std::string("a\0b", 3), 3},
      {"caf\xc3\xa9", 4},       // two bytes, one unit
      {"\xe2\x80\x94", 1},      // three bytes, one unit
      {"\xef\xbf\xbf", 1},      // the last code point of one unit
      {"\xf0\x90\x80\x80", 2},  // the first of two units
      {"Welcome \xf0\x9f\x8e\x89!", 11},
      {"\xf4\x8f\xbf\xbf\xf0\x9f\x8e\x89", 4},
  };
  for (const auto& [text, units] : cases) {
    EXPECT_EQ(count_utf16_units(text), units) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace vellumar
