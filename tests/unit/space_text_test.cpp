/*
 * Checks that space_text turns a rich-text document in JSON form into its plain text, one line per
 * text block, and hands any other input back unchanged. A parameterized suite covers each node
 * kind, built from the doc and para helpers, and expects no depth overflow. The depth tests then
 * nest nodes past a limit and expect the raw file back with nested_too_deep set. Invalid UTF-8
 * bytes are expected to become U+FFFD, both in ordinary input and in the too-deep fallback.
 */
#include "services/space_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

// `what` labels the case and becomes the generated test name, `file` is the input, and `text` is
// the exact expected extraction.
struct TextCase {
  const char* what;
  std::string file;
  std::string text;
};

// Blocks must already be comma-joined by the caller, as the "paragraphs" case does with ",".
std::string doc(const std::string& blocks) {
  return R"({"type":"doc","content":[)" + blocks + "]}";
}

// The text is spliced into a JSON string without escaping, so it must not hold quotes or
// backslashes. The textAlign attribute is there to show that attributes never reach the output.
std::string para(const std::string& text) {
  return R"({"type":"paragraph","attrs":{"textAlign":"right"},"content":[{"type":"text","text":")" +
         text + R"("}]})";
}

class SpaceTextTest : public ::testing::TestWithParam<TextCase> {};

// Both fields are checked: the extracted text, and that no case in this table reaches the depth
// limit.
TEST_P(SpaceTextTest, ExtractsTheTextOfEveryNode) {
  const SpaceText extracted = space_text(GetParam().file);
  EXPECT_EQ(extracted.text, GetParam().text);
  EXPECT_FALSE(extracted.nested_too_deep);
}

INSTANTIATE_TEST_SUITE_P(
    NodeKinds, SpaceTextTest,
    ::testing::Values(
        TextCase{"paragraphs", doc(para("One") + "," + para("Two")), "One\nTwo"},
        TextCase{"heading",
                 doc(R"({"type":"heading","attrs":{"textAlign":null,"level":2},)"
                     R"("content":[{"type":"text","text":"Title"}]},)" +
                     para("Body")),
                 "Title\nBody"},
        TextCase{"marks and links, without their attributes",
                 doc(R"({"type":"paragraph","content":[{"type":"text","marks":[{"type":"link",)"
                     R"("attrs":{"href":"https://hidden.example","target":"_blank","rel":null,)"
                     R"("class":null}},{"type":"bold"}],"text":"linked"},)"
                     R"({"type":"text","text":" plain"}]})"),
                 "linked plain"},
        TextCase{"hard break",
                 doc(R"({"type":"paragraph","content":[{"type":"text","text":"a"},)"
                     R"({"type":"hardBreak"},{"type":"text","text":"b"}]})"),
                 "a\nb"},
        TextCase{"code block keeps its lines, not its language",
                 doc(R"({"type":"codeBlock","attrs":{"language":"python"},)"
                     R"("content":[{"type":"text","text":"x = 1\ny = 2"}]})"),
                 "x = 1\ny = 2"},
        TextCase{"blockquote", doc(R"({"type":"blockquote","content":[)" + para("Quoted") + "]}"),
                 "Quoted"},
        TextCase{"horizontal rule adds nothing",
                 doc(para("Above") + R"(,{"type":"horizontalRule"},)" + para("Below")),
                 "Above\nBelow"},
        TextCase{"nested bullet and ordered lists",
                 doc(R"({"type":"bulletList","attrs":{"tight":true},"content":[)"
                     R"({"type":"listItem","content":[)" +
                     para("Outer") +
                     R"(,{"type":"orderedList","attrs":{"tight":true,"start":3,"type":null},)"
                     R"("content":[{"type":"listItem","content":[)" +
                     para("Inner") + "]}]}]}]}"),
                 "Outer\nInner"},
        TextCase{
            "task list",
            doc(R"({"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},)"
                R"("content":[)" +
                para("Done") + R"(]},{"type":"taskItem","attrs":{"checked":false},"content":[)" +
                para("Open") + "]}]}"),
            "Done\nOpen"},
        TextCase{"table cells",
                 doc(R"({"type":"table","content":[{"type":"tableRow","content":[)"
                     R"({"type":"tableHeader","attrs":{"colspan":1,"rowspan":1,"colwidth":[80]},)"
                     R"("content":[)" +
                     para("Head") +
                     R"(]},{"type":"tableCell","attrs":{"colspan":1,"rowspan":1,"colwidth":null},)"
                     R"("content":[)" +
                     para("Cell") + "]}]}]}"),
                 "Head\nCell"},
        TextCase{"empty document", doc(R"({"type":"paragraph","attrs":{"textAlign":null}})"), ""},
        TextCase{"an empty file", "", ""},
        TextCase{"Markdown text is taken as it is", "# Notes\n\n*star* \"quoted\"",
                 "# Notes\n\n*star* \"quoted\""},
        TextCase{"JSON that is not a document is taken as it is", R"({"title":"List"})",
                 R"({"title":"List"})"},
        TextCase{"invalid UTF-8 becomes replacement characters", "caf\xe9!", "caf\xef\xbf\xbd!"}),
    [](const auto& info) {
      // Only ASCII letters and digits of `what` are kept, so "hard break" becomes "hardbreak". The
      // unsigned char cast keeps isalnum defined for bytes above 127.
      std::string name;
      for (const char c : std::string(info.param.what)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      return name;
    });

// A document of `levels` paragraphs, each inside the one before, around one text node.
std::string nested_paragraphs(int levels, const std::string& text) {
  // For levels 2 and text "x", this yields the doc root, two nested paragraph openings, the text
  // node, two "]}" closers and the root's "]}".
  std::string file = R"({"type":"doc","content":[)";
  for (int level = 0; level < levels; ++level) file += R"({"type":"paragraph","content":[)";
  file += R"({"type":"text","text":")" + text + R"("})";
  for (int level = 0; level < levels; ++level) file += "]}";
  return file + "]}";
}

TEST(SpaceTextDepth, WalksDocumentsWithinTheDepthLimit) {
  // At 100 levels, plus the root, the walk stays within the limit and still reaches the single
  // text node.
  const SpaceText extracted = space_text(nested_paragraphs(100, "inside"));
  EXPECT_EQ(extracted.text, "inside");
  EXPECT_FALSE(extracted.nested_too_deep);
}

TEST(SpaceTextDepth, TakesADocumentNestedTooDeeplyAsItIs) {
  // At 100'000 levels the walk gives up, and the expected text is the whole raw file byte for
  // byte, not any partial text.
  const std::string file = nested_paragraphs(100'000, "deep down");
  const SpaceText extracted = space_text(file);
  EXPECT_TRUE(extracted.nested_too_deep);
  EXPECT_EQ(extracted.text, file);
}

TEST(SpaceTextDepth, TakesUnclosedDeepNestingAsItIs) {
  // The brackets are never closed, so this is not complete JSON, yet the depth flag is still
  // expected. The trailing \xe9 still becomes U+FFFD in the returned text.
  const std::string file = std::string(200'000, '[') + "caf\xe9";
  const SpaceText extracted = space_text(file);
  EXPECT_TRUE(extracted.nested_too_deep);
  EXPECT_EQ(extracted.text, std::string(200'000, '[') + "caf\xef\xbf\xbd");
}

}  // namespace
}  // namespace vellumar
