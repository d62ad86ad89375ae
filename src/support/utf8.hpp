#pragma once

#include <cstddef>
#include <string_view>

namespace vellumar {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

struct DecodedCodePoint {
  char32_t code_point = 0;
  std::size_t length = 0;  // the bytes it takes; 0 when the sequence is malformed
};

// The code point at the start of non-empty `text`.
DecodedCodePoint decode_utf8(std::string_view text);

// The number of code points in valid UTF-8 `text`.
std::size_t count_code_points(std::string_view text);

// The number of UTF-16 code units that valid UTF-8 `text` takes: one per code point, two for
// those above U+FFFF.
std::size_t count_utf16_units(std::string_view text);

// The byte offset of code point number `count` in valid UTF-8 `text`, or its size when shorter.
std::size_t byte_offset_of_code_point(std::string_view text, std::size_t count);

}  // namespace vellumar
