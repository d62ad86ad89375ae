#pragma once

#include <string>
#include <string_view>

namespace vellumar {

struct SpaceText {
  std::string text;
  // The file is JSON nested too deeply to walk, so its text is the file as it is.
  bool nested_too_deep = false;
  // The file is Document JSON, and the text that of its nodes.
  bool document = false;
};

// The searchable text of a space file. Document JSON gives the text of every node, with a line
// break between blocks and at each hard break, and nothing of the attributes; any other content,
// and JSON nested deeper than kMaxJsonDepth, is taken as it is. The text is always valid UTF-8
// and at most three times the size of the file.
SpaceText space_text(std::string_view file_contents);

}  // namespace vellumar
