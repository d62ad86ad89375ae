#pragma once

#include <string>
#include <string_view>

namespace vellumar {

// The searchable text of a space file. Document JSON gives the text of every node, with a line
// break between blocks and at each hard break, and nothing of the attributes; any other content
// is taken as it is. The result is always valid UTF-8.
std::string space_text(std::string_view file_contents);

}  // namespace vellumar
