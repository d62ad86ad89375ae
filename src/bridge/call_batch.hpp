#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/dispatcher.hpp"
#include "services/result.hpp"

namespace vellumar {

// The largest bridge message: room for a space of over 100 MB written as one JSON string, whose
// escapes may double it.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{256} * 1024 * 1024;

// Answers one bridge message: a JSON list of calls `{"op": ..., "args": {...}}`, answered in
// order with a JSON list holding `{"value": ...}` or `{"error": "..."}` for each. The pages send
// the calls made together in one message, so a burst of calls costs one round trip between the
// processes. Each call is read and answered on its own: a malformed call (bad JSON, a string
// that is not Unicode, nesting deeper than kMaxJsonDepth) fails alone. The message fails as a
// whole only when it is not a list or is larger than kMaxMessageBytes.
Result<std::string> answer_batch(const Dispatcher& dispatcher, std::string_view message);

}  // namespace vellumar
