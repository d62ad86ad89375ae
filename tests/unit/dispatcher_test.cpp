#include "services/dispatcher.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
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

// A message holding one call, answered as the bridge answers it: the value's JSON text, or the
// call's error (or the message's, when it is not a list of calls).
Result<std::string> answer_one(const Dispatcher& dispatcher, const std::string& call) {
  const auto answer = answer_batch(dispatcher, "[" + call + "]");
  if (!answer) return answer;
  const json outcomes = json::parse(*answer);
  if (outcomes.size() != 1) return fail("expected one outcome in " + *answer);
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
  EXPECT_EQ(message(op("write_text_file", {{"path", space}, {"contents", text}})), "null");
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

TEST_F(DispatcherTest, CreateKeepsAnExistingSpace) {
  std::ofstream(documents_ / "Notes.json") << "kept";
  EXPECT_NE(error_of("create", {{"path", "Notes.json"}}).find("already exists"), std::string::npos);
  EXPECT_EQ(bytes_of(documents_ / "Notes.json"), "kept");
  EXPECT_EQ(ok("create", {{"path", "Empty.json"}}), nullptr);
  EXPECT_EQ(bytes_of(documents_ / "Empty.json"), "");
}

TEST_F(DispatcherTest, TheApplicationDataBaseIsReachedByName) {
  EXPECT_EQ(
      ok("write_text_file", {{"path", "notes.txt"}, {"contents", "x"}, {"baseDir", "AppData"}}),
      nullptr);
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
  const auto answer =
      answer_batch(*dispatcher_, R"([{"op": "read_text_file", "args": {"path": "a.json"}},)"
                                 R"( {"op": "read_text_file", "args": {"path": "../a.json"}},)"
                                 R"( {"op": "exists", "args": {"path": "a.json"}}, 7])");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json outcomes = json::parse(*answer);
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0], (json{{"value", "text"}}));
  EXPECT_TRUE(outcomes[1]["error"].get<std::string>().starts_with("read_text_file: "));
  EXPECT_EQ(outcomes[2], (json{{"value", true}}));
  EXPECT_EQ(outcomes[3]["error"], "invalid message: not a JSON object");

  for (const std::string malformed : {"not json", R"({"op": "exists"})"}) {
    EXPECT_FALSE(answer_batch(*dispatcher_, malformed).has_value()) << malformed;
  }
  EXPECT_EQ(answer_batch(*dispatcher_, "[]"), "[]");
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
    const auto answer = answer_batch(*dispatcher_, "[" + call + R"(, {"op": "exists"}])");
    ASSERT_TRUE(answer.has_value()) << answer.error();
    const json outcomes = json::parse(*answer);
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
  const std::string message = "[" + std::string(kMaxMessageBytes, ' ') + "]";
  const auto answer = answer_batch(*dispatcher_, message);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "invalid message: larger than 256 MiB");
}

struct CallInBatch {
  std::string call;
  std::string outcome;  // the value's JSON text, or the start of the error
};

TEST_F(DispatcherTest, AnswersEachCallOfABatchOnItsOwn) {
  const CallInBatch calls[] = {
      {R"({"op": "write_text_file", "args": {"path": "a.json", "contents": "saved"}})", "null"},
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
  const auto answer = answer_batch(*dispatcher_, message + "]");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json outcomes = json::parse(*answer);
  ASSERT_EQ(outcomes.size(), std::size(calls)) << *answer;
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    const auto& outcome = outcomes[i];
    if (outcome.contains("value")) {
      EXPECT_EQ(outcome["value"].dump(), calls[i].outcome) << calls[i].call;
    } else {
      EXPECT_TRUE(outcome["error"].get<std::string>().starts_with(calls[i].outcome))
          << calls[i].call << ": " << outcome;
      EXPECT_TRUE(calls[i].outcome.starts_with("invalid")) << calls[i].call << ": " << outcome;
    }
  }
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "saved");
  EXPECT_FALSE(fs::exists(documents_ / "b.json"));
}

TEST_F(DispatcherTest, AnAnswerThatCannotBeEncodedIsAnError) {
  const PathScope scope(root_ / "Docs\xe9", app_data_);
  const Dispatcher dispatcher(scope, *store_, desktop_, search_);
  const auto answer =
      answer_one(dispatcher, R"({"op": "resolve_directory", "args": {"directory": "Document"}})");
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().starts_with("resolve_directory: ")) << answer.error();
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

}  // namespace
}  // namespace vellumar
