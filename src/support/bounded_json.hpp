#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vellumar {

// How deeply the JSON that the host reads (bridge calls, the settings store's files, space files)
// may nest. Copying, comparing, writing and walking JSON recurse once per level, so text nested
// deeper would exhaust the stack or, indented, grow without bound; nothing the pages send comes
// close.
inline constexpr int kMaxJsonDepth = 256;

// Why text was refused as JSON: not JSON at all, or nested deeper than kMaxJsonDepth.
struct JsonRefusal {
  std::string message;
  bool too_deep = false;
};

// Parses `text`, refusing it while parsing as soon as it nests deeper than kMaxJsonDepth.
std::expected<nlohmann::json, JsonRefusal> parse_json_within_depth(std::string_view text);

// The same, with the refusal as an error text.
Result<nlohmann::json> parse_bounded_json(std::string_view text);

}  // namespace vellumar
