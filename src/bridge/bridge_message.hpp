#pragma once

#include <string>
#include <vector>

namespace vellumar {

// A bridge message, or its answer, as a list of texts: first the header, a JSON list, then the
// long texts that travel beside it unescaped. The header names each text by its position in the
// whole list, so texts[0] is position 1.
struct BridgeMessage {
  std::string header;
  std::vector<std::string> texts;
};

}  // namespace vellumar
