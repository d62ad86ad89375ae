/*
 * Exercises answer_batch, which takes a message whose header is a JSON list of calls plus texts
 * carried beside it, and answers with a header listing one outcome per call and texts of its own.
 * A fault in the message as a whole fails the batch with no answer. A fault in one call becomes
 * that call's error outcome, and the calls after it are still answered in order. The cases check
 * the nesting and size limits, arguments taken from texts beside the header by a one-based
 * position and a length in UTF-16 code units, long string answers sent beside the header, and
 * answers that cannot be encoded. The fixture's answer_one wraps a single call into a list, and
 * outcomes_of puts texts beside an answer back in place, so each check reads outcomes as values or
 * errors.
 */
#include "bridge/call_batch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatcher_fixture.hpp"
#include "support/bounded_json.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::answer_one;
using test_support::header_only;
using test_support::outcomes_of;

// Messages of calls read, answered call by call and written back, as the bridge does.
class CallBatchTest : public test_support::DispatcherFixture {};

// A message text and the prefix its error must start with.
struct InvalidMessage {
  std::string text;
  std::string error;
};

// answer_one wraps each text in a list, so some of these texts fail the whole message and others
// fail only the one call. Both kinds reach the test as the answer's error. For example "[1]" is
// sent as "[[1]]", a list whose only call is not an object.
TEST_F(CallBatchTest, RefusesMalformedMessages) {
  const InvalidMessage cases[] = {
      {"not json", "invalid message: "},
      {R"({"op": "exists", )", "invalid message: "},
      {"[1]", "invalid message: not a JSON object"},
      {"{}", "invalid message: no string 'op'"},
      {R"({"op": 1})", "invalid message: no string 'op'"},
      {R"({"op": "exists", "args": []})", "invalid message: 'args' is not a JSON object"},
      {R"({"op": "nope"})", "unknown operation 'nope'"},
      {R"({"op": "exists"})", "exists: missing string argument 'path'"},
  };
  for (const auto& [text, error] : cases) {
    const auto answer = answer_one(*dispatcher_, text);
    ASSERT_FALSE(answer.has_value()) << text;
    // The unparsable texts expect only the bare "invalid message: " prefix, so whatever follows it
    // is left open by the test.
    EXPECT_TRUE(answer.error().starts_with(error)) << text << ": " << answer.error();
  }
}

// The four outcomes keep the order of the calls: a read, a read whose path climbs out of the
// documents folder, an existence check, and a bare 7 that is not a call object. Neither fault
// stops the calls around it.
TEST_F(CallBatchTest, AnswersABatchOfCallsInOrder) {
  // Paths given without a base reach the fixture's documents folder, so this is the file that
  // "a.json" names.
  std::ofstream(documents_ / "a.json") << "text";
  const auto answer = answer_batch(
      *dispatcher_, header_only(R"([{"op": "read_text_file", "args": {"path": "a.json"}},)"
                                R"( {"op": "read_text_file", "args": {"path": "../a.json"}},)"
                                R"( {"op": "exists", "args": {"path": "a.json"}}, 7])"));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json outcomes = outcomes_of(*answer);
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0], (json{{"value", "text"}}));
  EXPECT_TRUE(outcomes[1]["error"].get<std::string>().starts_with("read_text_file: "));
  EXPECT_EQ(outcomes[2], (json{{"value", true}}));
  EXPECT_EQ(outcomes[3]["error"], "invalid message: not a JSON object");

  // A header that is not JSON, or that is a single call object rather than a list, fails the whole
  // batch instead of giving an error outcome.
  for (const std::string malformed : {"not json", R"({"op": "exists"})"}) {
    EXPECT_FALSE(answer_batch(*dispatcher_, header_only(malformed)).has_value()) << malformed;
  }
  // An empty list is a valid batch and is answered with an empty list and no texts.
  const auto empty = answer_batch(*dispatcher_, header_only("[]"));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(empty->header, "[]");
  EXPECT_TRUE(empty->texts.empty());
}

// `levels` lists inside each other.
std::string nested(std::size_t levels) {
  // For example nested(2) gives "[[]]": two opening brackets, then two closing ones, 2 * levels
  // characters in all.
  return std::string(levels, '[') + std::string(levels, ']');
}

// A call that carries deep nesting, and whether it must be accepted.
struct DeepCall {
  std::string description;
  std::string call;
  bool accepted;
};

// Each deep call is followed in the same batch by an exists call without its path. So every case
// also shows that the batch is still answered after a refused call, and that the refusal is an
// outcome, not a failed message.
TEST_F(CallBatchTest, RefusesCallsNestedDeeperThanTheLimitAndAnswersTheRest) {
  // The integer handle that store_load answers is placed in each store_set call as its 'rid'.
  const json handle = ok("store_load", {{"path", "settings.json"}});
  // The value is spliced in as raw JSON text, so its nesting reaches the parser unchanged.
  const auto store_set = [&](const std::string& value) {
    return R"({"op": "store_set", "args": {"rid": )" + handle.dump() +
           R"(, "key": "k", "value": )" + value + "}}";
  };
  // The two boundary cases put the limit at a value of kMaxJsonDepth - 2 levels held inside the
  // call object and its 'args' object. One level more is refused with the error that names 256
  // levels.
  const DeepCall cases[] = {
      {"arguments 100,000 levels deep",
       R"({"op": "exists", "args": {"path": "a", "extra": )" + nested(100'000) + "}}", false},
      {"a stored value 20,000 levels deep", store_set(nested(20'000)), false},
      {"a stored value at the limit", store_set(nested(kMaxJsonDepth - 2)), true},
      {"a stored value one level past it", store_set(nested(kMaxJsonDepth - 1)), false},
  };
  for (const auto& [description, call, accepted] : cases) {
    SCOPED_TRACE(description);
    const auto answer =
        answer_batch(*dispatcher_, header_only("[" + call + R"(, {"op": "exists"}])"));
    ASSERT_TRUE(answer.has_value()) << answer.error();
    const json outcomes = outcomes_of(*answer);
    ASSERT_EQ(outcomes.size(), 2u);
    if (accepted) {
      EXPECT_EQ(outcomes[0], (json{{"value", nullptr}}));
    } else {
      EXPECT_EQ(outcomes[0]["error"], "invalid message: nested deeper than 256 levels");
    }
    EXPECT_EQ(outcomes[1]["error"], "exists: missing string argument 'path'");
  }
  // The store can still be saved after the refused calls, and the saved file stays under 200,000
  // bytes.
  EXPECT_EQ(ok("store_save", {{"rid", handle}}), nullptr);
  EXPECT_LT(fs::file_size(app_data_ / "settings.json"), 200'000u);
}

// The limit counts the header and every text together. The header is kMaxMessageBytes / 2 spaces
// plus two brackets, and the two texts are kMaxMessageBytes / 4 bytes each. That makes
// kMaxMessageBytes + 2 bytes, two past the limit, so the whole batch is refused.
TEST_F(CallBatchTest, RefusesAMessageLargerThanTheLimit) {
  const auto answer = answer_batch(
      *dispatcher_,
      {.header = "[" + std::string(kMaxMessageBytes / 2, ' ') + "]",
       .texts = {std::string(kMaxMessageBytes / 4, 'x'), std::string(kMaxMessageBytes / 4, 'y')}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "invalid message: larger than 256 MiB");
}

// A call of the batch and what its outcome must show.
struct CallInBatch {
  std::string call;
  std::string
      outcome;  // the value's JSON text (a file's status: its size), or the start of the error
};

// A value as a table of calls names it: its JSON text, or the size of the file it describes.
std::string summary_of(const json& value) {
  // For example the status that write_text_file answers for the contents "saved" is summarised as
  // "5", its size.
  return value.is_object() && value.contains("size") ? value["size"].dump() : value.dump();
}

// The calls are sent in one list. A lone surrogate escape in a path or in contents, or a trailing
// comma inside one call, gives only that call an error, so the list is split into calls before
// each is parsed. The path holding brackets and an escaped quote is looked up as a plain name and
// answers false.
TEST_F(CallBatchTest, AnswersEachCallOfABatchOnItsOwn) {
  const CallInBatch calls[] = {
      {R"({"op": "write_text_file", "args": {"path": "a.json", "contents": "saved"}})", "5"},
      {R"({"op": "write_text_file", "args": {"path": "\ud800.json", "contents": "x"}})",
       "invalid message: "},
      {R"({"op": "write_text_file", "args": {"path": "b.json", "contents": "x\udc00"}})",
       "invalid message: "},
      {R"({"op": "exists", "args": {"path": "a.json"}, })", "invalid message: "},
      {R"({"op": "exists", "args": {"path": "[{\"]"}})", "false"},
      {R"({"op": "exists", "args": {"path": "a.json"}})", "true"},
  };
  std::string message = "[";
  // A separator goes before every call but the first, since message holds only "[" until then.
  for (const auto& [call, outcome] : calls) message += (message.size() > 1 ? ",\n" : "") + call;
  const auto answer = answer_batch(*dispatcher_, header_only(message + "]"));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json outcomes = outcomes_of(*answer);
  ASSERT_EQ(outcomes.size(), std::size(calls)) << answer->header;
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    const auto& outcome = outcomes[i];
    if (outcome.contains("value")) {
      EXPECT_EQ(summary_of(outcome["value"]), calls[i].outcome) << calls[i].call;
    } else {
      EXPECT_TRUE(outcome["error"].get<std::string>().starts_with(calls[i].outcome))
          << calls[i].call << ": " << outcome;
      // Every error this table expects is a message-level one, so a call refused for any other
      // reason fails here.
      EXPECT_TRUE(calls[i].outcome.starts_with("invalid")) << calls[i].call << ": " << outcome;
    }
  }
  // The first write took effect. b.json, whose contents held an unpaired low surrogate, was never
  // created.
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "saved");
  EXPECT_FALSE(fs::exists(documents_ / "b.json"));
}

// A call of write_text_file to `file` whose contents travel beside the header as `claim` names it.
std::string write_beside(const std::string& file, const std::string& claim) {
  // The claim maps argument names to a position and length; for example {"contents": {"index": 1,
  // "length": 5}} fills 'contents' with the first text beside the header.
  return R"({"op": "write_text_file", "args": {"path": ")" + file + R"("}, "texts": )" + claim +
         "}";
}

// A call whose argument travels beside the header, the texts sent with it, and whether it must
// succeed.
struct TextBeside {
  std::string description;
  std::string call;
  std::vector<std::string> texts;
  std::string written;  // the file's bytes, or the start of the call's error
  bool accepted;
};

// Positions count from 1, since 0 is the header, and lengths count UTF-16 code units. "Welcome "
// is 8 units and the four-byte character after it is 2, which gives the 10 of that case. A
// position, length or claim that does not match the texts is a message error. A text that reaches
// the call but is not UTF-8 fails in write_text_file itself.
TEST_F(CallBatchTest, TakesLongArgumentsFromBesideTheHeader) {
  // Built with an explicit length because the text holds a NUL and would otherwise end at it.
  const std::string quotes_and_nul("a\0\"\\b\n", 6);
  const TextBeside cases[] = {
      {"a plain text",
       write_beside("a.json", R"({"contents": {"index": 1, "length": 5}})"),
       {"plain"},
       "plain",
       true},
      {"an empty text",
       write_beside("a.json", R"({"contents": {"index": 1, "length": 0}})"),
       {""},
       "",
       true},
      {"NUL, quotes, backslashes and a line break, unescaped",
       write_beside("a.json", R"({"contents": {"index": 1, "length": 6}})"),
       {quotes_and_nul},
       quotes_and_nul,
       true},
      {"astral characters count two units each",
       write_beside("a.json", R"({"contents": {"index": 1, "length": 10}})"),
       {"Welcome \xf0\x9f\x8e\x89"},
       "Welcome \xf0\x9f\x8e\x89",
       true},
      {"the second of two texts",
       write_beside("a.json", R"({"contents": {"index": 2, "length": 3}})"),
       {"one", "two"},
       "two",
       true},
      {"a text cut short at an unpaired surrogate",
       write_beside("a.json", R"({"contents": {"index": 1, "length": 3}})"),
       {"a"},
       "invalid message: the text at position 1 is 1 UTF-16 code units long, not 3",
       false},
      {"a text longer than announced",
       write_beside("a.json", R"({"contents": {"index": 1, "length": 2}})"),
       {"abc"},
       "invalid message: the text at position 1 is 3 UTF-16 code units long, not 2",
       false},
      {"a position past the last text",
       write_beside("a.json", R"({"contents": {"index": 2, "length": 1}})"),
       {"a"},
       "invalid message: there is no text at position 2",
       false},
      {"position 0, the header itself",
       write_beside("a.json", R"({"contents": {"index": 0, "length": 1}})"),
       {"a"},
       "invalid message: there is no text at position 0",
       false},
      {"a negative length",
       write_beside("a.json", R"({"contents": {"index": 1, "length": -1}})"),
       {"a"},
       "invalid message: a text is named without its index and length",
       false},
      {"no length",
       write_beside("a.json", R"({"contents": {"index": 1}})"),
       {"a"},
       "invalid message: a text is named without its index and length",
       false},
      {"a position as text",
       write_beside("a.json", R"({"contents": {"index": "1", "length": 1}})"),
       {"a"},
       "invalid message: a text is named without its index and length",
       false},
      {"texts that are not an object",
       write_beside("a.json", "[1]"),
       {"a"},
       "invalid message: 'texts' is not a JSON object",
       false},
      {"an argument both in the header and beside it",
       R"({"op": "write_text_file", "args": {"path": "a.json", "contents": "x"},)"
       R"( "texts": {"contents": {"index": 1, "length": 1}}})",
       {"a"},
       "invalid message: argument 'contents' is given twice",
       false},
      {"a text that is not UTF-8",
       write_beside("a.json", R"({"contents": {"index": 1, "length": 1}})"),
       {"\xe9"},
       "write_text_file: cannot write",
       false},
  };
  for (const auto& [description, call, texts, written, accepted] : cases) {
    SCOPED_TRACE(description);
    // Removing the file first lets a refused case show that nothing was written.
    fs::remove(documents_ / "a.json");
    const auto answer = answer_one(*dispatcher_, call, texts);
    if (accepted) {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      EXPECT_EQ(bytes_of(documents_ / "a.json"), written);
    } else {
      ASSERT_FALSE(answer.has_value()) << *answer;
      EXPECT_TRUE(answer.error().starts_with(written)) << answer.error();
      EXPECT_FALSE(fs::exists(documents_ / "a.json"));
    }
  }
}

// Both calls claim text 1. The first takes it and writes. The second is refused because a text
// beside the header fills one argument only, and that refusal does not touch the first call's
// outcome.
TEST_F(CallBatchTest, ATextBesideTheHeaderServesOneArgumentOnly) {
  const auto answer = answer_batch(
      *dispatcher_,
      {.header = "[" + write_beside("a.json", R"({"contents": {"index": 1, "length": 4}})") + "," +
                 write_beside("b.json", R"({"contents": {"index": 1, "length": 4}})") + "]",
       .texts = {"text"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json outcomes = outcomes_of(*answer);
  ASSERT_EQ(outcomes.size(), 2u);
  // 4 is the size of the written "text".
  EXPECT_EQ(outcomes[0]["value"]["size"], 4);
  EXPECT_EQ(outcomes[1]["error"], "invalid message: the text at position 1 is named twice");
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "text");
  EXPECT_FALSE(fs::exists(documents_ / "b.json"));
}

// A string answer as long as long_text goes beside the header: the header holds {"text": 1} in its
// place. The text travels unescaped, with its quotes, backslash and four-byte character. The short
// read and the boolean stay in the header.
TEST_F(CallBatchTest, SendsLongStringAnswersBesideTheHeader) {
  const std::string long_text =
      "\"quoted\" \\ " + std::string(kLongTextBytes, 'x') + "\xf0\x9f\x8e\x89";
  std::ofstream(documents_ / "long.json") << long_text;
  std::ofstream(documents_ / "short.json") << "short";
  const auto answer = answer_batch(
      *dispatcher_, header_only(R"([{"op": "read_text_file", "args": {"path": "short.json"}},)"
                                R"( {"op": "read_text_file", "args": {"path": "long.json"}},)"
                                R"( {"op": "exists", "args": {"path": "long.json"}}])"));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(json::parse(answer->header),
            json::parse(R"([{"value": "short"}, {"text": 1}, {"value": true}])"));
  EXPECT_EQ(answer->texts, std::vector<std::string>{long_text});
}

// Each folder name ends in a lone 0xE9 byte, which is not valid UTF-8, so the path that
// resolve_directory answers cannot be encoded. The second name is as long as kLongTextBytes, so
// the answer meets the same refusal on the route beside the header.
TEST_F(CallBatchTest, AnAnswerThatCannotBeEncodedIsAnError) {
  for (const std::string folder :
       {std::string("Docs\xe9"), std::string(kLongTextBytes, 'd') + "\xe9"}) {
    // A scope whose documents base is the odd folder, keeping the fixture's application data
    // folder.
    const PathScope scope(root_ / folder, app_data_);
    // A dispatcher of its own over that scope, sharing the fixture's store, desktop, search and
    // history.
    const Dispatcher dispatcher(scope, *store_, desktop_, search_, history_);
    const auto answer =
        answer_one(dispatcher, R"({"op": "resolve_directory", "args": {"directory": "Document"}})");
    ASSERT_FALSE(answer.has_value()) << *answer;
    EXPECT_TRUE(answer.error().starts_with("resolve_directory: cannot encode the answer: "))
        << answer.error();
  }
}
}  // namespace
}  // namespace vellumar
