#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "services/result.hpp"

namespace vellumar {

// How deeply the JSON that the host reads (bridge calls, the settings store's files) may nest.
// Copying, comparing and writing JSON recurse once per level, so text nested deeper would
// exhaust the stack or, indented, grow without bound; nothing the pages send comes close.
inline constexpr int kMaxJsonDepth = 256;

// Parses `text`, refusing it while parsing as soon as it nests deeper than kMaxJsonDepth.
Result<nlohmann::json> parse_bounded_json(std::string_view text);

}  // namespace vellumar
