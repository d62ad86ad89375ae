/*
 * Tests word_changes, which counts words added and removed between two texts, each taken as a bag
 * of words. It also tests word_changes_within_one_text, a shortcut that reads an edit straight
 * from two document files. The shortcut must answer only when the edit lies inside one text node.
 * When it answers for a document, its count must equal the slow count over space_text's plain
 * texts.
 */
#include "services/word_changes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "services/space_text.hpp"

namespace vellumar {
namespace {

// changes is {added, removed}: "" to "one two" gives {2, 0}.
struct Case {
  std::string before;
  std::string after;
  WordChanges changes;
};

TEST(WordChangesTest, CountsWordsAsBags) {
  // Order is ignored and repeats count, so dropping one "the" gives {0, 1}. Commas, semicolons and
  // line breaks split words, but hyphens and apostrophes do not. "well-known don't" to "well known
  // dont" adds three words and removes two. A non-ASCII letter stays part of its word, so "café"
  // and "caf" differ.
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

// The second paragraph carries a bold mark, and both texts are spliced in unescaped. The quote and
// line-break cases below therefore alter the JSON around the edit, not just the words.
std::string two_paragraphs(const std::string& first, const std::string& second) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" +
         first +
         R"("}]},{"type":"paragraph","content":[{"type":"text","marks":[{"type":"bold"}],)"
         R"("text":")" +
         second + R"("}]}]})";
}

struct FileCase {
  std::string what;
  std::string before;
  std::string after;
  // read_directly says whether the shortcut is expected to return a value.
  bool read_directly;
};

// Read from the files or not, the counts are those of the files' plain texts.
TEST(WordChangesTest, ReadsAnEditWithinOneTextFromTheFiles) {
  // The shortcut answers for one word changed, added or shortened in the middle of a text node,
  // marked or not. It declines an edit at a node's start or end, across two nodes, near a quote or
  // line break, or one that changes the blocks. Non-document JSON is expected to be read directly.
  const FileCase cases[] = {
      {"a word changed", two_paragraphs("one two three", "x"), two_paragraphs("one 2 three", "x"),
       true},
      {"a word added in a marked text", two_paragraphs("a", "one two three"),
       two_paragraphs("a", "one and two three"), true},
      {"a word cut short", two_paragraphs("alpha beta gamma", "x"),
       two_paragraphs("alpha bet gamma", "x"), true},
      {"at the text's start", two_paragraphs("one two", "x"), two_paragraphs("zero two", "x"),
       false},
      {"at the text's end", two_paragraphs("one two", "x"), two_paragraphs("one three", "x"),
       false},
      {"across two texts", two_paragraphs("one two", "three four"),
       two_paragraphs("one 2", "3 four"), false},
      {"a quote added", two_paragraphs("one two three", "x"),
       two_paragraphs(R"(one "two" three)", "x"), false},
      {"an escape nearby",
       two_paragraphs(R"(one 
 two three)",
                      "x"),
       two_paragraphs(R"(one 
 two 3)",
                      "x"),
       false},
      {"a block added", two_paragraphs("one two", "x"),
       R"({"type":"doc","content":[{"type":"paragraph"}]})", false},
      {"not Document JSON", R"({"text":"one two three"})", R"({"text":"one 2 three"})", true},
  };
  for (const auto& c : cases) {
    const auto direct = word_changes_within_one_text(c.before, c.after);
    EXPECT_EQ(direct.has_value(), c.read_directly) << c.what;
    const auto slow = word_changes(space_text(c.before).text, space_text(c.after).text);
    // The counts are compared only when the shortcut answered and the old file parsed as a
    // document, so the non-document case checks only that a value came back.
    if (direct && space_text(c.before).document) EXPECT_EQ(*direct, slow) << c.what;
  }
}

}  // namespace
}  // namespace vellumar
