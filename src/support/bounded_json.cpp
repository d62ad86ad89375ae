/*
 * Parses JSON through nlohmann's callback parser, whose callback throws a local marker type to
 * abandon the parse at the first container opened too deep; that marker and syntax errors both
 * become a JsonRefusal.
 */
#include "support/bounded_json.hpp"

#include <string>

namespace vellumar {

namespace {

using nlohmann::json;

struct NestedTooDeep {};

bool opens_level(json::parse_event_t event) {
  return event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
}

}  // namespace

std::expected<json, JsonRefusal> parse_json_within_depth(std::string_view text) {
  // `depth` counts the levels around the value being opened: 0 for the outermost.
  const auto limit_depth = [](int depth, json::parse_event_t event, json&) {
    // The outermost container opens at depth 0, so with the limit 256 the 257th nested level is
    // refused.
    if (opens_level(event) && depth >= kMaxJsonDepth) throw NestedTooDeep{};
    return true;
  };
  try {
    return json::parse(text, limit_depth);
  } catch (const json::parse_error& error) {
    return std::unexpected(JsonRefusal{error.what(), false});
  } catch (const NestedTooDeep&) {
    return std::unexpected(
        JsonRefusal{"nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", true});
  }
}

Result<json> parse_bounded_json(std::string_view text) {
  auto parsed = parse_json_within_depth(text);
  if (!parsed) return fail(std::move(parsed.error().message));
  return std::move(*parsed);
}

}  // namespace vellumar
