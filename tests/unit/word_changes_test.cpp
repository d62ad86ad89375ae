#include "services/word_changes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

struct Case {
  std::string before;
  std::string after;
  WordChanges changes;
};

TEST(WordChangesTest, CountsWordsAsBags) {
  const Case cases[] = {
      {"", "", {0, 0}},
      {"", "one two", {2, 0}},
      {"one two", "", {0, 2}},
      {"one two three", "one two three", {0, 0}},
      {"one two three", "three one two", {0, 0}},
      {"one two three", "one 2 three", {1, 1}},
      {"the cat and the dog", "the cat and dog", {0, 1}},
      {"the cat", "the the cat", {1, 0}},
      {"catalog", "cat", {1, 1}},
      {"cat", "catalog", {1, 1}},
      {"a cat sat", "a cats sat", {1, 1}},
      {"well-known don't", "well known dont", {3, 2}},
      {"one,two;three", "one two three", {0, 0}},
      {"line\nbreak", "line break", {0, 0}},
      {"caf\xc3\xa9 ok", "caf ok", {1, 1}},
      {"same start, then x and same end", "same start, then y and same end", {1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(word_changes(c.before, c.after), c.changes) << c.before << " -> " << c.after;
  }
}

}  // namespace
}  // namespace vellumar
