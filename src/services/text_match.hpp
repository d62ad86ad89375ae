#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellumar {

// Whether `query` holds nothing but white space, and so finds nothing.
bool is_blank(std::string_view query);

// The occurrences of `needle` in `haystack`, overlapping ones included ("aa" is found three
// times in "aaaa"), as the in-space search counts them. Both are case-folded already.
std::size_t count_matches(std::string_view haystack, std::string_view needle);

// Where a space stands among a search's hits: the most matches first, then the most recently
// changed, then by name.
struct SpaceRank {
  std::size_t matches;
  std::int64_t mtime_ns;
  std::string_view name;
};

bool ranks_before(const SpaceRank& a, const SpaceRank& b);

// A short piece of a space's text around its first match, on one line.
struct Snippet {
  std::string before;  // starts with "…" when text was left out
  std::string match;   // the matched text as written in the space
  std::string after;   // ends with "…" when text was left out
};

// The snippet around the first occurrence of `folded_needle` in `folded_text`, which is `text`
// case-folded (fold_case); empty when there is none.
Snippet snippet_around_first_match(std::string_view text, std::string_view folded_text,
                                   std::string_view folded_needle);

}  // namespace vellumar
