#pragma once

#include <string>
#include <string_view>

#include "services/dispatcher.hpp"
#include "services/result.hpp"

namespace vellumar {

// Answers one bridge message: a JSON list of calls `{"op": ..., "args": {...}}`, answered in
// order with a JSON list holding `{"value": ...}` or `{"error": "..."}` for each. The pages send
// the calls made together in one message, so a burst of calls costs one round trip between the
// processes. Fails as a whole only when the message is not a list of calls.
Result<std::string> answer_batch(const Dispatcher& dispatcher, std::string_view message);

}  // namespace vellumar
