#pragma once

#include <cstdint>
#include <optional>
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

// The same for two Document JSON files (see space_text.hpp) that differ only inside the string of
// one "text" property, read from the files without parsing them: none when the difference reaches
// past that string, holds an escape or a character JSON escapes, or may join words with the text
// beside the string. The files must be UTF-8 and `before` Document JSON; `after` then is too.
std::optional<WordChanges> word_changes_within_one_text(std::string_view before_file,
                                                        std::string_view after_file);

}  // namespace vellumar
