#pragma once

#include <cstdint>
#include <string_view>

namespace vellumar {

struct WordChanges {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  friend bool operator==(const WordChanges&, const WordChanges&) = default;
};

// The words of `after` that `before` lacks and the words of `before` that `after` lacks, each
// text taken as a bag of words (a word counted as often as it occurs; moving words counts
// nothing). A word is a run of letters, digits, apostrophes, hyphens and underscores; every byte
// past ASCII counts as a letter. Linear in the texts' length, and in the length of what differs
// between them once their common beginning and end are set aside.
WordChanges word_changes(std::string_view before, std::string_view after);

}  // namespace vellumar
