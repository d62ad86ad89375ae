#pragma once

#include <string>
#include <string_view>

namespace vellumar {

// `text` with every invalid UTF-8 sequence replaced by U+FFFD, one replacement per bad byte.
std::string to_valid_utf8(std::string_view text);

// Valid UTF-8 `text` in lower case, one code point for each code point, so that an offset
// counted in code points means the same place in the text and in its folded form.
std::string fold_case(std::string_view text);

}  // namespace vellumar
