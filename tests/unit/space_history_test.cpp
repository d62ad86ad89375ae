/*
 * Exercises SpaceHistory, which records saved space files as versions in a SQLite store and can
 * list, read, rename and restore them. The fixture makes a temporary spaces folder and store path.
 * It also supplies a clock read from an atomic, so each test moves time by hand. The history
 * exists only once start() runs, which lets a test prepare or damage the store first. Saves are
 * announced through text_written or file_written, and helpers call wait_idle wherever a later step
 * depends on the record. Damaged or locked stores are expected to be moved aside under a "broken-"
 * name while a fresh store takes over.
 */
#include "services/space_history.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "history_test_support.hpp"
#include "services/history_thinning.hpp"
#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using test_support::paragraph_doc;

// Reads raw bytes so comparisons catch any change; a missing file gives an empty string because
// the stream simply fails.
std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SpaceHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(spaces_); }

  // A new SpaceHistory is made on each call, so a test can reset history_ and start again over the
  // same store. The lambda reads now_ on every call, so clock changes made later still reach later
  // records.
  void start() {
    history_ = std::make_unique<SpaceHistory>(spaces_, store_, kDefaultHistorySizeCap,
                                              [this] { return now_.load(); });
    history_->start();
  }

  // Writes a space file as a save does and tells the history, without waiting for it.
  void write(const std::string& name, const std::string& text) {
    // The file is on disk before the history is told, and the notice carries the exact text
    // written.
    std::ofstream(spaces_ / (name + ".json"), std::ios::binary | std::ios::trunc) << text;
    history_->text_written(spaces_ / (name + ".json"), text);
  }

  // The same, for a save the history reads before the next one.
  void save(const std::string& name, const std::string& text) {
    write(name, text);
    history_->wait_idle();
  }

  // A failed listing is reported without stopping the test and becomes an empty list, so the
  // caller's size checks fail as well.
  std::vector<VersionSummary> versions(const std::string& name) {
    const auto listed = history_->versions(spaces_ / (name + ".json"));
    EXPECT_TRUE(listed.has_value()) << listed.error();
    return listed.value_or(std::vector<VersionSummary>{});
  }

  // The files set aside beside the store.
  std::vector<std::string> set_aside() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store_.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("history.sqlite.broken-") && !name.ends_with("-wal") &&
          !name.ends_with("-shm") && !name.ends_with("-journal")) {
        names.push_back(name);
      }
    }
    std::ranges::sort(names);
    return names;
  }

  test_support::TempFolder temp_{"vellumar-space-history"};
  const fs::path spaces_ = temp_.path() / "Documents" / "Vellumar" / "Spaces";
  const fs::path store_ = temp_.path() / "app-data" / "history.sqlite";
  // Atomic because the history may read the clock from its own thread while the test changes it.
  std::atomic<std::int64_t> now_ = 20'000 * kDayMs;
  std::unique_ptr<SpaceHistory> history_;
};

// Twenty saves go out without waiting, each a second apart, and each list must already hold its
// own save, so a list request sees every notice sent before it.
TEST_F(SpaceHistoryTest, AListIncludesEverySaveAskedBeforeIt) {
  start();
  for (int i = 0; i < 20; ++i) {
    now_ += 1000;
    write("Notes " + std::to_string(i), paragraph_doc("save " + std::to_string(i)));
  }
  for (int i = 0; i < 20; ++i) {
    const auto listed = versions("Notes " + std::to_string(i));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(history_->version_text(listed.front().id).value_or(""),
              paragraph_doc("save " + std::to_string(i)));
  }
}

// A file written in pieces is read by the history once its write is done: only while it is still
// the version written, since a later write records its own text.
TEST_F(SpaceHistoryTest, AFileWrittenInPiecesIsReadOnlyWhileItIsTheVersionWritten) {
  start();
  const fs::path file = spaces_ / "Long.json";
  // Writes the text and returns the version platform::examine reports for the file as it now
  // stands.
  const auto put = [&](const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return platform::examine(file)->version;
  };
  const auto first = put(paragraph_doc("first"));
  history_->file_written(file, put(paragraph_doc("second")));
  // This notice names the first version after the file has moved on, so nothing is recorded for it
  // and exactly one version remains.
  history_->file_written(file, first);
  const auto versions = history_->versions(file);
  ASSERT_TRUE(versions.has_value()) << versions.error();
  ASSERT_EQ(versions->size(), 1u);
  EXPECT_EQ(history_->version_text(versions->front().id), paragraph_doc("second"));
}

// Neither a .json beside the spaces folder nor a non-.json file inside it gets history; space_name
// accepts only a .json directly inside the folder and gives its stem.
TEST_F(SpaceHistoryTest, OnlySpaceFilesHaveHistory) {
  start();
  std::ofstream(spaces_.parent_path() / "other.json") << paragraph_doc("x");
  history_->text_written(spaces_.parent_path() / "other.json", paragraph_doc("x"));
  std::ofstream(spaces_ / "notes.txt") << "x";
  history_->text_written(spaces_ / "notes.txt", "x");
  EXPECT_FALSE(history_->versions(spaces_.parent_path() / "other.json").has_value());
  EXPECT_FALSE(history_->versions(spaces_ / "notes.txt").has_value());
  EXPECT_FALSE(history_->space_name(spaces_ / "sub" / "a.json").has_value());
  EXPECT_EQ(history_->space_name(spaces_ / "a.json"), "a");
}

TEST_F(SpaceHistoryTest, RenamesAndRemovalsKeepTheHistory) {
  start();
  save("Draft", paragraph_doc("one"));
  now_ += 1000;
  save("Draft", paragraph_doc("two"));
  fs::rename(spaces_ / "Draft.json", spaces_ / "Final.json");
  // The history is told after the rename on disk; both versions then list under the new name only.
  history_->file_renamed(spaces_ / "Draft.json", spaces_ / "Final.json");
  EXPECT_TRUE(versions("Draft").empty());
  EXPECT_EQ(versions("Final").size(), 2u);

  now_ += 1000;
  // The removal passes the final text, which becomes a third version kept with the deleted space;
  // deleted_at_ms comes from the injected clock.
  history_->file_removed(spaces_ / "Final.json", paragraph_doc("three"));
  fs::remove(spaces_ / "Final.json");
  const auto gone = history_->deleted_spaces();
  ASSERT_TRUE(gone.has_value()) << gone.error();
  ASSERT_EQ(gone->size(), 1u);
  EXPECT_EQ((*gone)[0].name, "Final");
  EXPECT_EQ((*gone)[0].deleted_at_ms, now_.load());

  const auto restored = history_->restore_deleted((*gone)[0].id, spaces_ / "Final.json");
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_EQ(bytes_of(spaces_ / "Final.json"), paragraph_doc("three"));
  EXPECT_EQ(restored->size, paragraph_doc("three").size());
  EXPECT_EQ(versions("Final").size(), 3u);
  // The fallback holds one element, so an error fails this check instead of passing as empty.
  EXPECT_TRUE(history_->deleted_spaces().value_or(std::vector<DeletedSpace>{{}}).empty());
}

// Another file takes the name of a removed space, so the restore must fail with "already exists"
// and leave that file's bytes alone. A target that is not a .json space file is also refused, and
// the deleted entry stays listed after both refusals.
TEST_F(SpaceHistoryTest, ARestoreNeverReplacesAFile) {
  start();
  save("Taken", paragraph_doc("old"));
  history_->file_removed(spaces_ / "Taken.json", paragraph_doc("old"));
  std::ofstream(spaces_ / "Taken.json") << "someone else's";
  const auto gone = history_->deleted_spaces();
  ASSERT_TRUE(gone.has_value() && gone->size() == 1);
  const auto refused = history_->restore_deleted((*gone)[0].id, spaces_ / "Taken.json");
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("already exists"), std::string::npos) << refused.error();
  EXPECT_EQ(bytes_of(spaces_ / "Taken.json"), "someone else's");
  EXPECT_FALSE(history_->restore_deleted((*gone)[0].id, spaces_ / "sub.txt").has_value());
  EXPECT_EQ(history_->deleted_spaces().value_or(std::vector<DeletedSpace>{}).size(), 1u);
}

struct BrokenStoreCase {
  std::string what;
  std::string bytes;
};

// Each case starts from an empty app-data folder: plain bytes, a valid SQLite file holding an
// unrelated table, or a real store cut to half its size. The store's bytes are taken just before
// start, so the copy set aside can be compared byte for byte. The new store must hold only the one
// save made after it.
TEST_F(SpaceHistoryTest, ADamagedStoreIsMovedAsideAndANewOneStarted) {
  const BrokenStoreCase cases[] = {
      {"garbage", std::string(5000, 'x')},
      {"a database of something else", ""},
      {"a truncated store", ""},
  };
  for (const auto& broken : cases) {
    history_.reset();
    fs::remove_all(store_.parent_path());
    fs::create_directories(store_.parent_path());
    if (broken.what == "a database of something else") {
      ASSERT_TRUE(test_support::execute_in(store_, "CREATE TABLE t(x); INSERT INTO t VALUES(1)"));
    } else if (broken.what == "a truncated store") {
      start();
      save("Notes", paragraph_doc(test_support::prose(20000, 1)));
      history_->wait_idle();
      history_.reset();
      fs::resize_file(store_, fs::file_size(store_) / 2);
      // Removing the log leaves only the cut main file to open.
      fs::remove(store_.string() + "-wal");
    } else {
      std::ofstream(store_, std::ios::binary) << broken.bytes;
    }
    const std::string before = bytes_of(store_);
    start();
    save("Notes", paragraph_doc("after"));
    const auto listed = versions("Notes");
    ASSERT_EQ(listed.size(), 1u) << broken.what;
    EXPECT_EQ(history_->version_text(listed[0].id).value_or(""), paragraph_doc("after"));
    const auto aside = set_aside();
    ASSERT_EQ(aside.size(), 1u) << broken.what;
    EXPECT_TRUE(aside[0].starts_with("history.sqlite.broken-20241004T000000Z")) << aside[0];
    EXPECT_EQ(bytes_of(store_.parent_path() / aside[0]), before) << broken.what;
  }
}

// A second connection holds an exclusive transaction on a store, so the history cannot use it. The
// save must still be recorded in a new store, and the locked file must be moved aside together
// with its rollback journal. The holder commits and closes only after the checks.
TEST_F(SpaceHistoryTest, ALockedStoreIsMovedAsideAndANewOneStarted) {
  fs::create_directories(store_.parent_path());
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(store_.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES(1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  start();
  save("Notes", paragraph_doc("while locked"));
  EXPECT_EQ(versions("Notes").size(), 1u);
  const auto aside = set_aside();
  ASSERT_EQ(aside.size(), 1u);
  // The journal of the locked store went along with it.
  EXPECT_TRUE(fs::exists(store_.parent_path() / (aside[0] + "-journal")));
  EXPECT_FALSE(fs::exists(store_.string() + "-journal"));
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
}

// Two damaged stores with different leading bytes are set aside while now_ stays unchanged; both
// must survive under separate names, shown by their differing contents.
TEST_F(SpaceHistoryTest, AStoreSetAsideTwiceInOneSecondKeepsBoth) {
  fs::create_directories(store_.parent_path());
  for (int i = 0; i < 2; ++i) {
    history_.reset();
    std::ofstream(store_, std::ios::binary) << "broken " << i << std::string(5000, 'x');
    start();
    save("Notes", paragraph_doc("after"));
    history_->wait_idle();
  }
  const auto aside = set_aside();
  ASSERT_EQ(aside.size(), 2u);
  EXPECT_NE(bytes_of(store_.parent_path() / aside[0]), bytes_of(store_.parent_path() / aside[1]));
}

// Nothing is thinned 59 s after start, even though a version dated 100 days back is present. At
// exactly 60 s the next save lets thinning run, and that old version is dropped. The list ends
// with the older surviving save, so versions are listed newest first.
TEST_F(SpaceHistoryTest, ThinsAtMostOnceAMinuteAfterARecord) {
  const std::int64_t start_time = now_;
  start();
  history_->wait_idle();
  // A save from a clock set far back, which thinning drops once it runs.
  now_ = start_time - 100 * kDayMs;
  save("Notes", paragraph_doc("long ago"));
  now_ = start_time + 59 * 1000;
  save("Notes", paragraph_doc("within the minute"));
  EXPECT_EQ(versions("Notes").size(), 2u);
  now_ = start_time + 60 * 1000;
  save("Notes", paragraph_doc("a minute on"));
  const auto listed = versions("Notes");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(history_->version_text(listed.back().id).value_or(""),
            paragraph_doc("within the minute"));
}

}  // namespace
}  // namespace vellumar
