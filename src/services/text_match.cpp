/*
 * Holds the helpers for search: telling blank queries apart, counting overlapping matches in
 * folded text, ordering ranked hits, and cutting a one-line snippet from the original text around
 * the first folded match.
 */
#include "services/text_match.hpp"

#include <string.h>

#include <algorithm>

#include "support/case_fold.hpp"
#include "support/utf8.hpp"

namespace vellumar {
namespace {

constexpr std::size_t kCodePointsBefore = 40;
constexpr std::size_t kCodePointsAfter = 100;
constexpr std::string_view kEllipsis = "…";

std::string on_one_line(std::string_view text) {
  std::string line(text);
  std::ranges::replace(line, '\n', ' ');
  return line;
}

}  // namespace

bool is_blank(std::string_view query) {
  // Space and the characters tab through carriage return count as white space; an empty query is
  // blank too, since all_of holds on an empty range.
  return std::ranges::all_of(query, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

bool ranks_before(const SpaceRank& a, const SpaceRank& b) {
  // For {3 matches, t=5} versus {3 matches, t=9}, the second ranks first; equal counts and times
  // fall back to ascending name.
  if (a.matches != b.matches) return a.matches > b.matches;
  if (a.mtime_ns != b.mtime_ns) return a.mtime_ns > b.mtime_ns;
  return a.name < b.name;
}

std::size_t count_matches(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return 0;
  std::size_t count = 0;
  const char* const end = haystack.data() + haystack.size();
  // Advancing one byte past each found match gives overlapping matches: "aa" in "aaaa" is found at
  // 0, 1 and 2.
  for (const char* at = haystack.data();; ++at) {
    at = static_cast<const char*>(
        memmem(at, static_cast<std::size_t>(end - at), needle.data(), needle.size()));
    if (at == nullptr) return count;
    ++count;
  }
}

Snippet snippet_around_first_match(std::string_view text, std::string_view folded_text,
                                   std::string_view folded_needle) {
  const auto found = folded_text.find(folded_needle);
  if (folded_needle.empty() || found == std::string_view::npos) return {};
  // Positions are carried from folded text to the original by code-point index, so this relies on
  // folding keeping the number of code points. A match at code point 100 makes the snippet start
  // at 60.
  const std::size_t start = count_code_points(folded_text.substr(0, found));
  const std::size_t length = count_code_points(folded_needle);
  const std::size_t first = start > kCodePointsBefore ? start - kCodePointsBefore : 0;

  const std::size_t first_byte = byte_offset_of_code_point(text, first);
  const std::size_t match_byte = byte_offset_of_code_point(text, start);
  const std::size_t end_byte = byte_offset_of_code_point(text, start + length);
  const std::string_view rest = text.substr(end_byte);
  // At most 100 code points of the text after the match are kept.
  const std::size_t last_byte = byte_offset_of_code_point(rest, kCodePointsAfter);

  Snippet snippet{
      .before = on_one_line(text.substr(first_byte, match_byte - first_byte)),
      .match = on_one_line(text.substr(match_byte, end_byte - match_byte)),
      .after = on_one_line(rest.substr(0, last_byte)),
  };
  // The ellipsis marks text cut off before the snippet, or after it on the next line.
  if (first > 0) snippet.before.insert(0, kEllipsis);
  if (last_byte < rest.size()) snippet.after += kEllipsis;
  return snippet;
}

}  // namespace vellumar
