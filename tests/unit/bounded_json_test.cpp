/*
 * Tests parse_bounded_json with texts nested exactly to kMaxJsonDepth, one level past it and far
 * past it. It checks the depth error's wording and that shallow text parses the same as
 * nlohmann::json::parse.
 */
#include "support/bounded_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

// `levels` lists inside each other, around one number.
std::string nested_lists(int levels) {
  // For example, nested_lists(2) gives "[[1]]".
  return std::string(levels, '[') + "1" + std::string(levels, ']');
}

// `levels` objects inside each other, each holding the next under "a".
std::string nested_objects(int levels) {
  std::string text;
  for (int level = 0; level < levels; ++level) text += R"({"a":)";
  // For example, nested_objects(2) gives {"a":{"a":1}}.
  return text + "1" + std::string(levels, '}');
}

struct NestingCase {
  std::string text;
  bool accepted;
};

TEST(BoundedJson, RefusesTextNestedDeeperThanTheLimit) {
  // The list around kMaxJsonDepth objects is one level too deep, so lists and objects count toward
  // one shared depth.
  const NestingCase cases[] = {
      {nested_lists(kMaxJsonDepth), true},
      {nested_objects(kMaxJsonDepth), true},
      {nested_lists(kMaxJsonDepth + 1), false},
      {nested_objects(kMaxJsonDepth + 1), false},
      {"[" + nested_objects(kMaxJsonDepth) + "]", false},
      {nested_lists(100'000), false},
  };
  for (const auto& [text, accepted] : cases) {
    const auto parsed = parse_bounded_json(text);
    // Only 40 characters and the size are printed, which keeps the 100,000-level case's failure
    // output short.
    EXPECT_EQ(parsed.has_value(), accepted) << text.substr(0, 40) << "... of " << text.size();
    if (!parsed) {
      // The message spells out 256 literally, so it must change together with kMaxJsonDepth.
      EXPECT_EQ(parsed.error(), "nested deeper than 256 levels");
    }
  }
}

TEST(BoundedJson, ParsesShallowTextAndReportsSyntaxErrors) {
  EXPECT_EQ(parse_bounded_json(R"({"a": [1, {"b": null}]})"),
            nlohmann::json::parse(R"({"a": [1, {"b": null}]})"));
  const auto broken = parse_bounded_json(R"({"a": )");
  ASSERT_FALSE(broken.has_value());
  EXPECT_NE(broken.error().find("parse error"), std::string::npos) << broken.error();
}

}  // namespace
}  // namespace vellumar
