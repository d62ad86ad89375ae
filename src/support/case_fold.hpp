#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumar {

// `text` with every invalid UTF-8 sequence replaced by U+FFFD, one replacement per bad byte.
std::string to_valid_utf8(std::string_view text);

// Valid UTF-8 `text` in lower case, one code point for each code point, so that an offset
// counted in code points means the same place in the text and in its folded form.
std::string fold_case(std::string_view text);

// The number of code points in valid UTF-8 `text`.
std::size_t count_code_points(std::string_view text);

// The byte offset of code point number `count` in valid UTF-8 `text`, or its size when shorter.
std::size_t byte_offset_of_code_point(std::string_view text, std::size_t count);

}  // namespace vellumar
