#include "support/case_fold.hpp"

#include <locale.h>
#include <wctype.h>

#include "support/utf8.hpp"

namespace vellumar {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kCapitalIWithDotAbove = 0x130;
constexpr char32_t kFinalSigma = 0x3C2;
constexpr char32_t kSigma = 0x3C3;

// Decodes the code point at `pos` and moves past it; a malformed sequence gives U+FFFD and
// moves one byte on.
char32_t decode_next(std::string_view text, std::size_t& pos) {
  const DecodedCodePoint decoded = decode_utf8(text.substr(pos));
  if (decoded.length == 0) {
    ++pos;
    return kReplacement;
  }
  pos += decoded.length;
  return decoded.code_point;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The process's own locale may be "C", which lowers ASCII letters only.
locale_t unicode_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return locale;
}

// Folds as the editor's in-space search does: the final sigma like the other sigmas, and the
// one letter whose lower-case form is two characters kept as it is.
char32_t lower(char32_t code) {
  if (code < 0x80) return (code >= 'A' && code <= 'Z') ? code + ('a' - 'A') : code;
  if (code == kFinalSigma) return kSigma;
  if (code == kCapitalIWithDotAbove) return code;
  const locale_t locale = unicode_locale();
  if (locale == nullptr) return code;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), locale));
}

}  // namespace

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) append_utf8(out, decode_next(text, pos));
  return out;
}

std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) append_utf8(out, lower(decode_next(text, pos)));
  return out;
}

}  // namespace vellumar
