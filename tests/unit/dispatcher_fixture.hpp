#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bridge/call_batch.hpp"
#include "platform/desktop.hpp"
#include "services/dispatcher.hpp"
#include "services/path_scope.hpp"
#include "services/settings_store.hpp"
#include "services/space_history.hpp"
#include "services/space_search.hpp"
#include "temp_folder.hpp"

// A dispatcher over temporary folders with a desktop that records what it is asked, and the
// helpers that send it messages as the bridge does.
namespace vellumar::test_support {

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
inline BridgeMessage header_only(std::string header) {
  return {.header = std::move(header), .texts = {}};
}

// The outcomes of an answer, each as `{"value": ...}` or `{"error": "..."}`: a value sent beside
// the header is put in its place.
inline json outcomes_of(const BridgeMessage& answer) {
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
inline Result<std::string> answer_one(const Dispatcher& dispatcher, const std::string& call,
                                      std::vector<std::string> texts = {}) {
  const auto answer = answer_batch(dispatcher, {.header = "[" + call + "]", .texts = texts});
  if (!answer) return fail(answer.error());
  const json outcomes = outcomes_of(*answer);
  if (outcomes.size() != 1) return fail("expected one outcome in " + answer->header);
  if (outcomes[0].contains("error")) return fail(outcomes[0]["error"].get<std::string>());
  return outcomes[0]["value"].dump();
}

class DispatcherFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(documents_);
    fs::create_directory(app_data_);
    scope_.emplace(documents_, app_data_);
    store_.emplace(app_data_);
    dispatcher_.emplace(*scope_, *store_, desktop_, search_, history_);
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
  SpaceHistory history_{documents_ / "Vellumar" / "Spaces", app_data_ / "history.sqlite"};
  std::optional<Dispatcher> dispatcher_;
};

}  // namespace vellumar::test_support
