#include "services/dispatcher.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/call_batch.hpp"
#include "support/bounded_json.hpp"
#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class FakeDesktop : public Desktop {
 public:
  Result<void> open_url(const std::string& url) override {
    opened.push_back(url);
    return answer;
  }
  Result<void> reveal_item(const fs::path& item) override {
    revealed.push_back(item);
    return answer;
  }

  Result<void> answer;
  std::vector<std::string> opened;
  std::vector<fs::path> revealed;
};

// A message with nothing beside its header.
BridgeMessage header_only(std::string header) {
  return {.header = std::move(header), .texts = {}};
}

// The outcomes of an answer, each as `{"value": ...}` or `{"error": "..."}`: a value sent beside
// the header is put in its place.
json outcomes_of(const BridgeMessage& answer) {
  json outcomes = json::parse(answer.header);
  for (auto& outcome : outcomes) {
    if (!outcome.contains("text")) continue;
    const auto position = outcome["text"].get<std::size_t>();
    EXPECT_TRUE(position >= 1 && position <= answer.texts.size()) << answer.header;
    outcome = {{"value", position >= 1 && position <= answer.texts.size()
                             ? answer.texts[position - 1]
                             : "no such text"}};
  }
  return outcomes;
}

// A message holding one call, answered as the bridge answers it: the value's JSON text, or the
// call's error (or the message's, when it is not a list of calls).
Result<std::string> answer_one(const Dispatcher& dispatcher, const std::string& call,
                               std::vector<std::string> texts = {}) {
  const auto answer = answer_batch(dispatcher, {.header = "[" + call + "]", .texts = texts});
  if (!answer) return fail(answer.error());
  const json outcomes = outcomes_of(*answer);
  if (outcomes.size() != 1) return fail("expected one outcome in " + answer->header);
  if (outcomes[0].contains("error")) return fail(outcomes[0]["error"].get<std::string>());
  return outcomes[0]["value"].dump();
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(documents_);
    fs::create_directory(app_data_);
    scope_.emplace(documents_, app_data_);
    store_.emplace(app_data_);
    dispatcher_.emplace(*scope_, *store_, desktop_, search_);
  }
  void TearDown() override {
    dispatcher_.reset();
    store_.reset();
  }

  json ok(std::string_view op, const json& args) {
    const auto result = dispatcher_->call(op, args);
    EXPECT_TRUE(result.has_value()) << op << " " << args << ": " << result.error();
    return result.value_or(json("failed"));
  }
  std::string error_of(std::string_view op, const json& args) {
    const auto result = dispatcher_->call(op, args);
    EXPECT_FALSE(result.has_value()) << op << " " << args << " gave " << *result;
    return result.has_value() ? "" : result.error();
  }
  std::string message(const std::string& text) {
    const auto answer = answer_one(*dispatcher_, text);
    EXPECT_TRUE(answer.has_value()) << text << ": " << answer.error();
    return answer.value_or("failed");
  }
  static std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test_support::TempFolder temp_{"vellumar-dispatch"};
  const fs::path root_ = temp_.path();
  const fs::path documents_ = root_ / "Documents";
  const fs::path app_data_ = root_ / "app-data";
  FakeDesktop desktop_;
  std::optional<PathScope> scope_;
  std::optional<SettingsStore> store_;
  SpaceSearch search_{documents_ / "Vellumar" / "Spaces", root_ / "cache" / "index.sqlite"};
  std::optional<Dispatcher> dispatcher_;
};

TEST_F(DispatcherTest, NamesAnUnknownOperation) {
  EXPECT_EQ(error_of("xyz", json::object()), "unknown operation 'xyz'");
}

struct BadArguments {
  std::string op;
  json args;
  std::string error;
};

TEST_F(DispatcherTest, RefusesMissingOrMistypedArguments) {
  const BadArguments cases[] = {
      {"exists", json::object(), "exists: missing string argument 'path'"},
      {"exists", {{"path", 3}}, "exists: missing string argument 'path'"},
      {"exists", json::array({"Vellumar"}), "exists: arguments must be a JSON object"},
      {"read_dir", {{"path", "a"}, {"baseDir", 1}}, "read_dir: missing string argument 'baseDir'"},
      {"stat", {{"path", "a"}, {"baseDir", "Home"}}, "stat: unknown base directory 'Home'"},
      {"write_text_file",
       {{"path", "a.txt"}},
       "write_text_file: missing string argument 'contents'"},
      {"write_text_file", {{"path", "a.txt"}, {"contents", nullptr}}, "argument 'contents'"},
      {"rename", {{"oldPath", "a"}}, "rename: missing string argument 'newPath'"},
      {"resolve_directory", {{"directory", "Desktop"}}, "base directory 'Desktop'"},
      {"join", {{"paths", json::array()}}, "join: missing argument 'paths'"},
      {"join", {{"paths", {"a", 1}}}, "join: missing argument 'paths'"},
      {"join", {{"paths", "a"}}, "join: missing argument 'paths'"},
      {"reveal_item_in_dir", {{"paths", {"/a", "/b"}}}, "exactly one path"},
      {"open_url", json::object(), "open_url: missing string argument 'url'"},
      {"store_load", json::object(), "store_load: missing string argument 'path'"},
      {"store_get", {{"rid", "1"}, {"key", "k"}}, "store_get: missing integer argument 'rid'"},
      {"store_get", {{"rid", 1.5}, {"key", "k"}}, "store_get: missing integer argument 'rid'"},
      {"store_get", {{"rid", 1ll << 40}, {"key", "k"}}, "not a store handle"},
      {"store_get", {{"rid", 1}}, "store_get: missing string argument 'key'"},
      {"store_set", {{"rid", 1}, {"key", "k"}}, "store_set: missing argument 'value'"},
      {"store_save", json::object(), "store_save: missing integer argument 'rid'"},
      {"begin_write", {{"path", "a.json"}}, "begin_write: missing string argument 'id'"},
      {"write_piece",
       {{"id", "w"}, {"index", -1}, {"contents", "x"}},
       "write_piece: missing argument 'index': a whole number of 0 or more"},
      {"write_piece",
       {{"id", "w"}, {"index", 0.5}, {"contents", "x"}},
       "write_piece: missing argument 'index'"},
      {"write_piece", {{"id", "w"}, {"index", 0}}, "missing string argument 'contents'"},
      {"commit_write", json::object(), "commit_write: missing string argument 'id'"},
  };
  for (const auto& [op, args, error] : cases) {
    EXPECT_NE(error_of(op, args).find(error), std::string::npos) << op << " " << args;
  }
}

TEST_F(DispatcherTest, RefusesPathsOutsideTheScopeAndWritesNothing) {
  const std::string outside = (root_ / "outside.txt").string();
  const std::string escapes[] = {"../outside.txt", "Vellumar/../../outside.txt", outside};
  for (const auto& path : escapes) {
    error_of("write_text_file", {{"path", path}, {"contents", "x"}});
    error_of("write_text_file", {{"path", path}, {"contents", "x"}, {"baseDir", "AppData"}});
    error_of("create", {{"path", path}});
    error_of("mkdir", {{"path", path}});
    error_of("rename", {{"oldPath", "a.txt"}, {"newPath", path}});
    error_of("begin_write", {{"path", path}, {"id", "w"}});
    error_of("begin_write", {{"path", path}, {"id", "w"}, {"baseDir", "AppData"}});
    EXPECT_EQ(error_of("write_piece", {{"id", "w"}, {"index", 0}, {"contents", "x"}}),
              "write_piece: no write named 'w' is open");
  }
  EXPECT_FALSE(fs::exists(outside));

  std::ofstream(root_ / "secret.txt") << "secret";
  for (const char* op : {"read_text_file", "remove", "stat", "exists"}) {
    error_of(op, {{"path", "../secret.txt"}});
  }
  EXPECT_EQ(bytes_of(root_ / "secret.txt"), "secret");
}

TEST_F(DispatcherTest, ServesASpaceFromCreationToRemovalThroughMessages) {
  const std::string space = "Vellumar/Spaces/Welcome \xf0\x9f\x8e\x89.json";
  const std::string text = R"({"type":"doc","content":[{"type":"paragraph"}]})";
  const auto op = [](const std::string& name, const json& args) {
    return json{{"op", name}, {"args", args}}.dump();
  };

  EXPECT_EQ(message(op("exists", {{"path", "Vellumar/Spaces"}})), "false");
  EXPECT_EQ(message(op("mkdir", {{"path", "Vellumar"}})), "null");
  EXPECT_EQ(message(op("mkdir", {{"path", "Vellumar/Spaces"}})), "null");
  const json written =
      json::parse(message(op("write_text_file", {{"path", space}, {"contents", text}})));
  EXPECT_EQ(bytes_of(documents_ / space), text);
  EXPECT_EQ(json::parse(message(op("read_text_file", {{"path", space}}))), text);
  EXPECT_EQ(json::parse(message(op("read_dir", {{"path", "Vellumar/Spaces"}}))),
            json::parse(R"([{"name":"Welcome )"
                        "\xf0\x9f\x8e\x89"
                        R"(.json","isFile":true,"isDirectory":false,"isSymlink":false}])"));

  const json status = json::parse(message(op("stat", {{"path", space}})));
  EXPECT_EQ(status["size"], text.size());
  EXPECT_TRUE(status["mtime"].is_number_integer());
  EXPECT_EQ(status["isFile"], true);
  EXPECT_EQ(status["isDirectory"], false);
  for (const auto* field : {"mtimeNs", "ctimeNs", "inode", "device"}) {
    EXPECT_TRUE(status[field].is_string()) << field << " in " << status;
  }
  EXPECT_EQ(written, status) << "the write tells what a stat after it would";

  EXPECT_EQ(message(op("rename", {{"oldPath", space}, {"newPath", "Vellumar/Spaces/Notes.json"}})),
            "null");
  EXPECT_EQ(message(op("exists", {{"path", space}})), "false");
  EXPECT_EQ(message(op("remove", {{"path", "Vellumar/Spaces/Notes.json"}})), "null");
  EXPECT_EQ(message(op("read_dir", {{"path", "Vellumar/Spaces"}})), "[]");
}

TEST_F(DispatcherTest, TheSearchFollowsSavesRenamesAndRemovals) {
  search_.start();
  ok("mkdir", {{"path", "Vellumar"}});
  ok("mkdir", {{"path", "Vellumar/Spaces"}});
  const auto names_found = [this](const std::string& query) {
    search_.wait_idle();
    std::vector<std::string> names;
    const json answer = ok("search_spaces", {{"query", query}});
    for (const auto& space : answer["spaces"]) {
      names.push_back(space["name"]);
    }
    return names;
  };
  const std::string doc =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Otter"}]}]})";

  ok("write_text_file", {{"path", "Vellumar/Spaces/Animals.json"}, {"contents", doc}});
  EXPECT_EQ(names_found("otter"), std::vector<std::string>{"Animals"});
  ok("rename",
     {{"oldPath", "Vellumar/Spaces/Animals.json"}, {"newPath", "Vellumar/Spaces/Rivers.json"}});
  EXPECT_EQ(names_found("otter"), std::vector<std::string>{"Rivers"});
  ok("remove", {{"path", "Vellumar/Spaces/Rivers.json"}});
  EXPECT_EQ(names_found("otter"), std::vector<std::string>{});
  ok("mkdir", {{"path", "Vellumar/Exports"}});
  ok("write_text_file", {{"path", "Vellumar/Exports/Otter.json"}, {"contents", doc}});
  EXPECT_EQ(names_found("otter"), std::vector<std::string>{});
}

TEST_F(DispatcherTest, WritesAFileInPiecesWithinOneMessageAndTellsTheSearch) {
  search_.start();
  ok("mkdir", {{"path", "Vellumar"}});
  ok("mkdir", {{"path", "Vellumar/Spaces"}});
  const std::string head = R"({"type":"doc","content":[{"type":"paragraph","content":)";
  // Long enough to travel beside the header; the otter emoji counts two UTF-16 code units.
  const std::string tail =
      R"([{"type":"text","text":"Otter )" + std::string(2000, 'o') + "\xf0\x9f\xa6\xa6\"}]}]}";
  const std::size_t tail_units = tail.size() - 2;
  const json calls = {
      {{"op", "begin_write"}, {"args", {{"id", "w1"}, {"path", "Vellumar/Spaces/Animals.json"}}}},
      {{"op", "write_piece"}, {"args", {{"id", "w1"}, {"index", 0}, {"contents", head}}}},
      {{"op", "write_piece"},
       {"args", {{"id", "w1"}, {"index", 1}}},
       {"texts", {{"contents", {{"index", 1}, {"length", tail_units}}}}}},
      {{"op", "commit_write"}, {"args", {{"id", "w1"}, {"pieces", 2}}}},
  };
  const auto answer = answer_batch(*dispatcher_, {.header = calls.dump(), .texts = {tail}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json outcomes = outcomes_of(*answer);
  EXPECT_EQ(outcomes[0], json::parse(R"({"value":null})"));
  EXPECT_EQ(outcomes[1], json::parse(R"({"value":null})"));
  EXPECT_EQ(outcomes[2], json::parse(R"({"value":null})"));
  EXPECT_EQ(outcomes[3]["value"], ok("stat", {{"path", "Vellumar/Spaces/Animals.json"}}));
  EXPECT_EQ(bytes_of(documents_ / "Vellumar/Spaces/Animals.json"), head + tail);

  search_.wait_idle();
  const json found = ok("search_spaces", {{"query", "otter"}});
  ASSERT_EQ(found["spaces"].size(), 1u);
  EXPECT_EQ(found["spaces"][0]["name"], "Animals");
}

TEST_F(DispatcherTest, CreateKeepsAnExistingSpace) {
  std::ofstream(documents_ / "Notes.json") << "kept";
  EXPECT_NE(error_of("create", {{"path", "Notes.json"}}).find("already exists"), std::string::npos);
  EXPECT_EQ(bytes_of(documents_ / "Notes.json"), "kept");
  EXPECT_EQ(ok("create", {{"path", "Empty.json"}}), nullptr);
  EXPECT_EQ(bytes_of(documents_ / "Empty.json"), "");
}

TEST_F(DispatcherTest, TheApplicationDataBaseIsReachedByName) {
  EXPECT_EQ(ok("write_text_file",
               {{"path", "notes.txt"}, {"contents", "x"}, {"baseDir", "AppData"}})["size"],
            1);
  EXPECT_EQ(bytes_of(app_data_ / "notes.txt"), "x");
  EXPECT_FALSE(fs::exists(documents_ / "notes.txt"));
  EXPECT_EQ(ok("resolve_directory", {{"directory", "Document"}}), documents_.string());
  EXPECT_EQ(ok("resolve_directory", {{"directory", "AppData"}}), app_data_.string());
}

TEST_F(DispatcherTest, JoinsPartsWithSlashes) {
  const std::pair<json, std::string> cases[] = {
      {{"a", "b"}, "a/b"},
      {{"/home/ada/Documents", "Vellumar/Exports/Notes.md"},
       "/home/ada/Documents/Vellumar/Exports/Notes.md"},
      {{"a", "", "b", ""}, "a/b"},
      {{"a/", "b"}, "a//b"},
      {{"a/../b", "."}, "a/../b/."},
      {{""}, ""},
  };
  for (const auto& [parts, joined] : cases) {
    EXPECT_EQ(ok("join", {{"paths", parts}}), joined) << parts;
  }
}

struct InvalidMessage {
  std::string text;
  std::string error;
};

TEST_F(DispatcherTest, RefusesMalformedMessages) {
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
    EXPECT_TRUE(answer.error().starts_with(error)) << text << ": " << answer.error();
  }
}

TEST_F(DispatcherTest, AnswersABatchOfCallsInOrder) {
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

  for (const std::string malformed : {"not json", R"({"op": "exists"})"}) {
    EXPECT_FALSE(answer_batch(*dispatcher_, header_only(malformed)).has_value()) << malformed;
  }
  const auto empty = answer_batch(*dispatcher_, header_only("[]"));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(empty->header, "[]");
  EXPECT_TRUE(empty->texts.empty());
}

// `levels` lists inside each other.
std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

struct DeepCall {
  std::string description;
  std::string call;
  bool accepted;
};

TEST_F(DispatcherTest, RefusesCallsNestedDeeperThanTheLimitAndAnswersTheRest) {
  const json handle = ok("store_load", {{"path", "settings.json"}});
  const auto store_set = [&](const std::string& value) {
    return R"({"op": "store_set", "args": {"rid": )" + handle.dump() +
           R"(, "key": "k", "value": )" + value + "}}";
  };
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
  EXPECT_EQ(ok("store_save", {{"rid", handle}}), nullptr);
  EXPECT_LT(fs::file_size(app_data_ / "settings.json"), 200'000u);
}

TEST_F(DispatcherTest, RefusesAMessageLargerThanTheLimit) {
  const auto answer = answer_batch(
      *dispatcher_,
      {.header = "[" + std::string(kMaxMessageBytes / 2, ' ') + "]",
       .texts = {std::string(kMaxMessageBytes / 4, 'x'), std::string(kMaxMessageBytes / 4, 'y')}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "invalid message: larger than 256 MiB");
}

struct CallInBatch {
  std::string call;
  std::string
      outcome;  // the value's JSON text (a file's status: its size), or the start of the error
};

// A value as a table of calls names it: its JSON text, or the size of the file it describes.
std::string summary_of(const json& value) {
  return value.is_object() && value.contains("size") ? value["size"].dump() : value.dump();
}

TEST_F(DispatcherTest, AnswersEachCallOfABatchOnItsOwn) {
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
      EXPECT_TRUE(calls[i].outcome.starts_with("invalid")) << calls[i].call << ": " << outcome;
    }
  }
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "saved");
  EXPECT_FALSE(fs::exists(documents_ / "b.json"));
}

// A call of write_text_file to `file` whose contents travel beside the header as `claim` names it.
std::string write_beside(const std::string& file, const std::string& claim) {
  return R"({"op": "write_text_file", "args": {"path": ")" + file + R"("}, "texts": )" + claim +
         "}";
}

struct TextBeside {
  std::string description;
  std::string call;
  std::vector<std::string> texts;
  std::string written;  // the file's bytes, or the start of the call's error
  bool accepted;
};

TEST_F(DispatcherTest, TakesLongArgumentsFromBesideTheHeader) {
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

TEST_F(DispatcherTest, ATextBesideTheHeaderServesOneArgumentOnly) {
  const auto answer = answer_batch(
      *dispatcher_,
      {.header = "[" + write_beside("a.json", R"({"contents": {"index": 1, "length": 4}})") + "," +
                 write_beside("b.json", R"({"contents": {"index": 1, "length": 4}})") + "]",
       .texts = {"text"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json outcomes = outcomes_of(*answer);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0]["value"]["size"], 4);
  EXPECT_EQ(outcomes[1]["error"], "invalid message: the text at position 1 is named twice");
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "text");
  EXPECT_FALSE(fs::exists(documents_ / "b.json"));
}

TEST_F(DispatcherTest, SendsLongStringAnswersBesideTheHeader) {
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

TEST_F(DispatcherTest, AnAnswerThatCannotBeEncodedIsAnError) {
  for (const std::string folder :
       {std::string("Docs\xe9"), std::string(kLongTextBytes, 'd') + "\xe9"}) {
    const PathScope scope(root_ / folder, app_data_);
    const Dispatcher dispatcher(scope, *store_, desktop_, search_);
    const auto answer =
        answer_one(dispatcher, R"({"op": "resolve_directory", "args": {"directory": "Document"}})");
    ASSERT_FALSE(answer.has_value()) << *answer;
    EXPECT_TRUE(answer.error().starts_with("resolve_directory: cannot encode the answer: "))
        << answer.error();
  }
}

TEST_F(DispatcherTest, OpensOnlyWebMailAndPhoneAddresses) {
  for (const std::string url : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x",
                                "https://", "vellumar://app/", "https://example.com/ x"}) {
    EXPECT_NE(error_of("open_url", {{"url", url}}).find("refused"), std::string::npos) << url;
  }
  EXPECT_TRUE(desktop_.opened.empty());

  EXPECT_EQ(ok("open_url", {{"url", "https://example.com/a"}}), nullptr);
  EXPECT_EQ(ok("open_url", {{"url", "mailto:ada@example.com"}}), nullptr);
  EXPECT_EQ(desktop_.opened,
            (std::vector<std::string>{"https://example.com/a", "mailto:ada@example.com"}));
}

TEST_F(DispatcherTest, RevealsOnlyItemsInsideAVellumarFolder) {
  const std::string exported = (documents_ / "Vellumar/Exports/Notes.md").string();
  for (const std::string& path :
       {(documents_ / "Notes.md").string(), (documents_ / "Vellumar").string(),
        (documents_ / "Vellumar/../Notes.md").string(), std::string("Vellumar/Exports/Notes.md"),
        std::string("/etc/passwd")}) {
    error_of("reveal_item_in_dir", {{"paths", {path}}});
  }
  EXPECT_TRUE(desktop_.revealed.empty());

  EXPECT_EQ(ok("reveal_item_in_dir", {{"paths", {exported}}}), nullptr);
  EXPECT_EQ(desktop_.revealed, std::vector<fs::path>{exported});
}

TEST_F(DispatcherTest, PassesOnTheDesktopsFailure) {
  desktop_.answer = fail("no file manager");
  EXPECT_EQ(error_of("open_url", {{"url", "https://example.com/"}}), "open_url: no file manager");
  EXPECT_EQ(error_of("reveal_item_in_dir",
                     {{"paths", {(documents_ / "Vellumar/Exports/Notes.md").string()}}}),
            "reveal_item_in_dir: no file manager");
}

TEST_F(DispatcherTest, KeepsSettingsInTheStore) {
  const json handle = ok("store_load", {{"path", "settings.json"}});
  ASSERT_TRUE(handle.is_number_integer()) << handle;
  EXPECT_EQ(ok("store_get", {{"rid", handle}, {"key", "isControlsActive"}}), nullptr);
  EXPECT_EQ(ok("store_set", {{"rid", handle}, {"key", "isControlsActive"}, {"value", true}}),
            nullptr);
  EXPECT_EQ(ok("store_get", {{"rid", handle}, {"key", "isControlsActive"}}), true);
  EXPECT_EQ(ok("store_save", {{"rid", handle}}), nullptr);
  EXPECT_EQ(json::parse(bytes_of(app_data_ / "settings.json")), json({{"isControlsActive", true}}));
}

TEST_F(DispatcherTest, StoreFileNamesStayInTheApplicationDataFolder) {
  for (const std::string name : {"../settings.json", "a/settings.json", "", ".."}) {
    error_of("store_load", {{"path", name}});
  }
  EXPECT_NE(error_of("store_get", {{"rid", 99}, {"key", "k"}}), "");
}

// A call of a write in pieces as the page writes it into a message.
json write_call(const std::string& op, json args) {
  args["id"] = "w";
  return {{"op", op}, {"args", std::move(args)}};
}

struct PieceMessages {
  std::string description;
  // The messages sent one after another: each a header and the texts beside it.
  std::vector<std::pair<std::string, std::vector<std::string>>> messages;
};

// However the calls of a write in pieces are refused, cut short or sent out of their order, the
// file gets every piece the commit counts or stays as it was.
TEST_F(DispatcherTest, AWriteInPiecesPutsAllItsTextInPlaceOrNothing) {
  const std::string beside(2000, 'b');
  const json begin = write_call("begin_write", {{"path", "a.json"}});
  const json first = write_call("write_piece", {{"index", 0}, {"contents", "first"}});
  const auto second_beside = [](std::uint64_t length) {
    json call = write_call("write_piece", {{"index", 1}});
    call["texts"] = {{"contents", {{"index", 1}, {"length", length}}}};
    return call;
  };
  const auto commit = [](std::uint64_t pieces) {
    return write_call("commit_write", {{"pieces", pieces}});
  };
  const PieceMessages cases[] = {
      {"a piece cut short at an unpaired surrogate, then the commit",
       {{json{begin, first, second_beside(beside.size() + 1), commit(2)}.dump(), {beside}}}},
      {"a piece that is not Unicode in the header, then the commit",
       {{json{begin, first}.dump(), {}},
        {R"([{"op": "write_piece", "args": {"id": "w", "index": 1, "contents": "x\udc00"}}])", {}},
        {json{commit(2)}.dump(), {}}}},
      {"a piece refused for its arguments, then a commit of the pieces taken",
       {{json{begin, first, write_call("write_piece", {{"contents", "no index"}}), commit(1)}
             .dump(),
         {}}}},
      {"a commit sent while the last piece is still on its way",
       {{json{begin, first, commit(2)}.dump(), {}},
        {json{second_beside(beside.size())}.dump(), {beside}}}},
      {"a commit without pieces", {{json{begin, commit(0)}.dump(), {}}}},
      {"a commit that does not count its pieces",
       {{json{begin, first, write_call("commit_write", json::object())}.dump(), {}}}},
  };
  for (const auto& [description, messages] : cases) {
    SCOPED_TRACE(description);
    std::ofstream(documents_ / "a.json", std::ios::trunc) << "old";
    for (const auto& [header, texts] : messages) {
      ASSERT_TRUE(answer_batch(*dispatcher_, {.header = header, .texts = texts}));
    }
    EXPECT_EQ(bytes_of(documents_ / "a.json"), "old");
    EXPECT_NE(error_of("commit_write", {{"id", "w"}, {"pieces", 1}}), "");
  }
}

TEST_F(DispatcherTest, APieceInAMessageTooLargeEndsItsWrite) {
  std::ofstream(documents_ / "a.json") << "old";
  ok("begin_write", {{"id", "w"}, {"path", "a.json"}});
  ok("write_piece", {{"id", "w"}, {"index", 0}, {"contents", "first"}});
  const json piece = {{"op", "write_piece"},
                      {"args", {{"id", "w"}, {"index", 1}}},
                      {"texts", {{"contents", {{"index", 1}, {"length", kMaxMessageBytes}}}}}};
  const auto answer = answer_batch(*dispatcher_, {.header = json::array({piece}).dump(),
                                                  .texts = {std::string(kMaxMessageBytes, 'x')}});
  ASSERT_FALSE(answer.has_value());

  EXPECT_EQ(error_of("commit_write", {{"id", "w"}, {"pieces", 1}}),
            "commit_write: no write named 'w' is open");
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "old");
}

// Rewrites `file` in place with `bytes` and puts its modification time back.
void rewrite_keeping_the_time(const fs::path& file, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a tick of the file clock
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST_F(DispatcherTest, AStatTellsAChangeWhoseSizeAndTimeWerePutBack) {
  std::ofstream(documents_ / "a.json") << "ours";
  const json before = ok("stat", {{"path", "a.json"}});
  rewrite_keeping_the_time(documents_ / "a.json", "THEM");
  const json after = ok("stat", {{"path", "a.json"}});
  EXPECT_EQ(after["size"], before["size"]);
  EXPECT_EQ(after["mtime"], before["mtime"]);
  EXPECT_EQ(after["mtimeNs"], before["mtimeNs"]);
  EXPECT_NE(after["ctimeNs"], before["ctimeNs"]);
}

TEST_F(DispatcherTest, AWriteLeavesAFileChangedSinceTheVersionItNames) {
  const std::string changed_elsewhere = "it was changed by another program";
  std::ofstream(documents_ / "a.json") << "ours";
  const json seen = ok("stat", {{"path", "a.json"}});
  rewrite_keeping_the_time(documents_ / "a.json", "THEM");

  EXPECT_TRUE(
      error_of("write_text_file", {{"path", "a.json"}, {"contents", "mine"}, {"expected", seen}})
          .ends_with(changed_elsewhere));
  EXPECT_TRUE(error_of("begin_write", {{"id", "w"}, {"path", "a.json"}, {"expected", seen}})
                  .ends_with(changed_elsewhere));
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "THEM");

  const json now = ok("stat", {{"path", "a.json"}});
  ok("begin_write", {{"id", "w"}, {"path", "a.json"}, {"expected", now}});
  ok("write_piece", {{"id", "w"}, {"index", 0}, {"contents", "mine"}});
  rewrite_keeping_the_time(documents_ / "a.json", "THEY");
  EXPECT_TRUE(error_of("commit_write", {{"id", "w"}, {"pieces", 1}}).ends_with(changed_elsewhere));
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "THEY");

  const json latest = ok("stat", {{"path", "a.json"}});
  const json written =
      ok("write_text_file", {{"path", "a.json"}, {"contents", "mine"}, {"expected", latest}});
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "mine");
  ok("write_text_file", {{"path", "a.json"}, {"contents", "more"}, {"expected", written}});
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "more");
  ok("write_text_file", {{"path", "new.json"}, {"contents", "new"}, {"expected", nullptr}});
  EXPECT_EQ(bytes_of(documents_ / "new.json"), "new");
}

TEST_F(DispatcherTest, RefusesAMalformedVersion) {
  std::ofstream(documents_ / "a.json") << "ours";
  const json seen = ok("stat", {{"path", "a.json"}});
  const json malformed[] = {
      "version",
      json::object(),
      {{"size", seen["size"]},
       {"mtimeNs", seen["mtimeNs"]},
       {"ctimeNs", seen["ctimeNs"]},
       {"inode", seen["inode"]}},
      {{"size", -1}, {"mtimeNs", "1"}, {"ctimeNs", "1"}, {"inode", "1"}, {"device", "1"}},
      {{"size", 4}, {"mtimeNs", "1x"}, {"ctimeNs", "1"}, {"inode", "1"}, {"device", "1"}},
      {{"size", 4}, {"mtimeNs", "1"}, {"ctimeNs", 1}, {"inode", "1"}, {"device", "1"}},
      {{"size", 4}, {"mtimeNs", "1"}, {"ctimeNs", "1"}, {"inode", ""}, {"device", "1"}},
      {{"size", 4},
       {"mtimeNs", "1"},
       {"ctimeNs", "1"},
       {"inode", "1"},
       {"device", "99999999999999999999999"}},
  };
  for (const auto& expected : malformed) {
    EXPECT_NE(
        error_of("write_text_file", {{"path", "a.json"}, {"contents", "x"}, {"expected", expected}})
            .find("file version"),
        std::string::npos)
        << expected;
  }
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "ours");
}

TEST_F(DispatcherTest, LeavesAReadOnlySpaceAsItIs) {
  std::ofstream(documents_ / "a.json") << "kept";
  fs::permissions(documents_ / "a.json", static_cast<fs::perms>(0444));
  const auto read_only = [](const std::string& error) {
    return error.ends_with("it is read-only");
  };
  EXPECT_TRUE(read_only(error_of("write_text_file", {{"path", "a.json"}, {"contents", "x"}})));
  EXPECT_TRUE(read_only(error_of("begin_write", {{"id", "w"}, {"path", "a.json"}})));
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "kept");
  EXPECT_EQ(fs::status(documents_ / "a.json").permissions(), static_cast<fs::perms>(0444));
}

}  // namespace
}  // namespace vellumar
