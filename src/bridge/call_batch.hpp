#pragma once

#include <cstddef>

#include "bridge/bridge_message.hpp"
#include "services/dispatcher.hpp"
#include "support/result.hpp"

namespace vellumar {

// The largest bridge message, its header and texts together: room for a space of over 100 MB.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{256} * 1024 * 1024;

// A string answer at least this long travels beside the answer's header.
inline constexpr std::size_t kLongTextBytes = 1024;

// Answers one bridge message. Its header is a JSON list of calls
// `{"op": ..., "args": {...}, "texts": {name: {"index": i, "length": n}}}`, where `texts`, when
// present, names the string arguments that travel beside the header: the text at position i,
// n UTF-16 code units long as the page counted it. A text of another length is refused (the
// conversion to UTF-8 cuts a text at an unpaired surrogate), and so is one that a second
// argument claims. The answer's header lists, in order, `{"value": ...}`, `{"text": i}` for a
// long string value sent beside it at position i, or `{"error": "..."}` for each call.
//
// The pages send the calls made together in one message, so a burst of calls costs one round
// trip between the processes. Each call is read and answered on its own: a malformed call (bad
// JSON, a string that is not Unicode, nesting deeper than kMaxJsonDepth, a text it names wrongly)
// fails alone. The message fails as a whole only when its header is not a list or the message is
// larger than kMaxMessageBytes.
Result<BridgeMessage> answer_batch(const Dispatcher& dispatcher, BridgeMessage message);

}  // namespace vellumar
