/*
 * Checks SettingsStore, which loads named JSON files from a data folder into in-memory stores
 * reached by integer handles. It writes them back as two-space-indented JSON on save, after a
 * delay timer, or when the store is destroyed. The tests cover missing, unparseable, oversized and
 * non-regular files, backups, links, size limits, name checks, the timer and concurrent sets. Most
 * of them pass a ten-second delay, so only an explicit save or the destructor writes.
 */
#include "services/settings_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/settings_file.hpp"
#include "services/settings_text.hpp"
#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Long enough that the timer never fires during a test, so the file changes only when a test saves
// or destroys the store.
constexpr auto long_delay = std::chrono::milliseconds(10s);

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& file, const std::string& text) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete once the call returns.
  std::ofstream(file, std::ios::binary) << text;
}

// Polls until the file holds `expected`; gives up after a generous timeout.
bool file_becomes(const fs::path& file, const std::string& expected) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < give_up) {
    // A missing file would read as empty text, so existence is checked first.
    if (fs::exists(file) && read_text(file) == expected) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

class SettingsStoreTest : public testing::Test {
 protected:
  fs::path settings_file() const { return data_dir_ / "settings.json"; }

  test_support::TempFolder temp_{"vellumar-settings"};
  const fs::path root_ = temp_.path();
  const fs::path data_dir_ = root_ / "data";
};

TEST_F(SettingsStoreTest, MissingFileGivesEmptyStore) {
  SettingsStore store(data_dir_, long_delay);
  auto handle = store.load("settings.json");
  ASSERT_TRUE(handle.has_value()) << handle.error();
  auto value = store.get(*handle, "isControlsActive");
  ASSERT_TRUE(value.has_value()) << value.error();
  // get succeeds with an empty optional when the key is absent; a missing key is not an error.
  EXPECT_FALSE(value->has_value());
}

TEST_F(SettingsStoreTest, ExistingFileIsLoaded) {
  fs::create_directories(data_dir_);
  write_text(settings_file(), R"({"isControlsActive": true, "count": 3})");
  SettingsStore store(data_dir_, long_delay);
  const int handle = *store.load("settings.json");
  EXPECT_EQ(**store.get(handle, "isControlsActive"), json(true));
  EXPECT_EQ(**store.get(handle, "count"), json(3));
}

TEST_F(SettingsStoreTest, UnusableFileGivesEmptyStoreThatSaveReplaces) {
  // None of these is a JSON object: broken text, an array, a number, a string and an empty file.
  // Each must load as an empty store.
  const std::vector<std::string> unusable = {"{not json", "[1, 2]", "42", "\"text\"", ""};
  for (const auto& contents : unusable) {
    SCOPED_TRACE(contents);
    fs::create_directories(data_dir_);
    write_text(settings_file(), contents);
    SettingsStore store(data_dir_, long_delay);
    const int handle = *store.load("settings.json");
    EXPECT_FALSE(store.get(handle, "0")->has_value());
    ASSERT_TRUE(store.set(handle, "a", 1).has_value());
    ASSERT_TRUE(store.save(handle).has_value());
    // The written file holds only the key set here, so nothing of the unusable contents is kept in
    // it.
    EXPECT_EQ(read_text(settings_file()), "{\n  \"a\": 1\n}\n");
  }
}

// One unreadable-file case: its contents, the backups already present beforehand, and the name the
// new backup must take.
struct UnreadableSettings {
  std::string contents;
  std::vector<std::string> earlier_backups;
  std::string backup;
};

TEST_F(SettingsStoreTest, KeepsAnUnreadableFileAsABackupBeforeTheFirstWriteOverIt) {
  const std::string hand_edited = "{\"isControlsActive\": true, \"handAdded\": [1,\n";
  // Well-formed JSON nested 1000 arrays deep, which the store must treat like broken text.
  const std::string too_deep = "{\"a\": " + std::string(1000, '[') + std::string(1000, ']') + "}";
  // Backups take the first free name in the order .bak, .2.bak, .3.bak, and backups already there
  // are never overwritten.
  const UnreadableSettings cases[] = {
      {hand_edited, {}, "settings.json.bak"},
      {hand_edited, {"settings.json.bak"}, "settings.json.2.bak"},
      {hand_edited, {"settings.json.bak", "settings.json.2.bak"}, "settings.json.3.bak"},
      {too_deep, {}, "settings.json.bak"},
  };
  for (const auto& [contents, earlier_backups, backup] : cases) {
    SCOPED_TRACE(backup);
    fs::remove_all(data_dir_);
    fs::create_directories(data_dir_);
    for (const auto& name : earlier_backups) write_text(data_dir_ / name, "earlier " + name);
    write_text(settings_file(), contents);

    SettingsStore store(data_dir_, long_delay);
    const int handle = *store.load("settings.json");
    EXPECT_FALSE(store.get(handle, "isControlsActive")->has_value());
    // Two saves in a row: the backup is taken only before the first write. The second save must
    // not back up the store's own output over the original.
    for (const bool value : {false, true}) {
      ASSERT_TRUE(store.set(handle, "isControlsActive", value).has_value());
      ASSERT_TRUE(store.save(handle).has_value());
    }

    EXPECT_EQ(read_text(data_dir_ / backup), contents);
    for (const auto& name : earlier_backups) {
      EXPECT_EQ(read_text(data_dir_ / name), "earlier " + name);
    }
    EXPECT_EQ(read_text(settings_file()), "{\n  \"isControlsActive\": true\n}\n");
    const auto files = std::distance(fs::directory_iterator(data_dir_), fs::directory_iterator());
    // Only the earlier backups, the new backup and the settings file remain, so no temporary or
    // extra backup files are left behind.
    EXPECT_EQ(files, static_cast<long>(earlier_backups.size()) + 2);
  }
}

// One kind of entry to put where the settings file goes, and the type its .bak must have after a
// save.
struct SettingsFileKind {
  std::string name;
  // Puts the settings file in place; the argument is the folder it goes in.
  std::function<void(const fs::path&)> make;
  // Whether the backup is the same kind of entry as the original (it was moved aside, not read).
  fs::file_type backup_type;
};

// A FIFO with no writer blocks a plain open for reading; opening it for writing releases one.
void release_fifo_reader(const fs::path& fifo) {
  // With O_NONBLOCK the open fails at once when no reader is waiting, so this call never hangs the
  // test itself. When a reader is blocked, the open succeeds and closing it releases the reader.
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
}

TEST_F(SettingsStoreTest, AFileThatIsNotASmallRegularFileIsNeverWaitedOnAndIsMovedAside) {
  // ASSERT inside a lambda returning void only ends the lambda; the later checks then fail on the
  // missing entry.
  const auto fifo_at = [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); };
  const SettingsFileKind kinds[] = {
      {"fifo", [&](const fs::path& dir) { fifo_at(dir / "settings.json"); }, fs::file_type::fifo},
      {"link to /dev/zero",
       [](const fs::path& dir) { fs::create_symlink("/dev/zero", dir / "settings.json"); },
       fs::file_type::symlink},
      {"link to a fifo",
       [&](const fs::path& dir) {
         fifo_at(dir / "pipe");
         fs::create_symlink("pipe", dir / "settings.json");
       },
       fs::file_type::symlink},
      {"link to nowhere",
       [](const fs::path& dir) { fs::create_symlink(dir / "missing", dir / "settings.json"); },
       fs::file_type::symlink},
      {"directory",
       [](const fs::path& dir) { fs::create_directories(dir / "settings.json" / "inside"); },
       fs::file_type::directory},
      {"oversized file",
       [](const fs::path& dir) {
         write_text(dir / "settings.json", "{}");
         // One byte past kMaxSettingsFileBytes; resize_file pads the file with zero bytes.
         fs::resize_file(dir / "settings.json", kMaxSettingsFileBytes + 1);
       },
       fs::file_type::regular},
  };
  for (const auto& [name, make, backup_type] : kinds) {
    SCOPED_TRACE(name);
    fs::remove_all(data_dir_);
    fs::create_directories(data_dir_);
    make(data_dir_);

    SettingsStore store(data_dir_, long_delay);
    // Loading runs on another thread under a five-second limit, so a store that opens the FIFO or
    // /dev/zero and waits shows up as a failure rather than a hung test.
    auto loading = std::async(std::launch::async, [&store] { return store.load("settings.json"); });
    if (loading.wait_for(5s) != std::future_status::ready) {
      // Unblocks whichever FIFO the loader may be stuck on, so that the std::async future's
      // destructor, which waits for the task, can return. Only one of the two paths exists in a
      // given case.
      release_fifo_reader(data_dir_ / "settings.json");
      release_fifo_reader(data_dir_ / "pipe");
      FAIL() << "loading the settings blocked";
    }
    const auto handle = loading.get();
    ASSERT_TRUE(handle.has_value()) << handle.error();
    EXPECT_FALSE(store.get(*handle, "isControlsActive")->has_value());

    ASSERT_TRUE(store.set(*handle, "isControlsActive", true).has_value());
    const auto saved = store.save(*handle);
    ASSERT_TRUE(saved.has_value()) << saved.error();
    // symlink_status does not follow links, so this shows the settings path itself is now a
    // regular file, not a link, FIFO or folder.
    EXPECT_EQ(fs::symlink_status(settings_file()).type(), fs::file_type::regular);
    EXPECT_EQ(read_text(settings_file()), "{\n  \"isControlsActive\": true\n}\n");
    // The backup has the original entry's type, which shows it was renamed aside rather than read
    // and copied.
    EXPECT_EQ(fs::symlink_status(data_dir_ / "settings.json.bak").type(), backup_type);
  }
}

// A link to a regular file counts as the settings file: it is read and written through, the link
// stays, and no backup is made.
TEST_F(SettingsStoreTest, AFileReachedThroughALinkIsReadAndWrittenThroughIt) {
  fs::create_directories(data_dir_);
  write_text(root_ / "kept-elsewhere.json", R"({"isControlsActive": false})");
  fs::create_symlink(root_ / "kept-elsewhere.json", settings_file());
  SettingsStore store(data_dir_, long_delay);
  const int handle = *store.load("settings.json");
  EXPECT_EQ(**store.get(handle, "isControlsActive"), json(false));
  ASSERT_TRUE(store.set(handle, "isControlsActive", true).has_value());
  ASSERT_TRUE(store.save(handle).has_value());
  EXPECT_TRUE(fs::is_symlink(settings_file()));
  EXPECT_EQ(read_text(root_ / "kept-elsewhere.json"), "{\n  \"isControlsActive\": true\n}\n");
  EXPECT_FALSE(fs::exists(data_dir_ / "settings.json.bak"));
}

// What is there when the store writes counts, not what was there when it read: a link put in
// place since then that leads to a FIFO is moved aside, and the FIFO stays as it was.
TEST_F(SettingsStoreTest, ALinkToAFifoPutInPlaceAfterLoadingIsMovedAsideNotWrittenThrough) {
  SettingsStore store(data_dir_, long_delay);
  // Loaded while nothing exists yet, so nothing the store saw at load time points to a link.
  const int handle = *store.load("settings.json");
  fs::create_directories(data_dir_);
  ASSERT_EQ(::mkfifo((data_dir_ / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", settings_file());
  ASSERT_TRUE(store.set(handle, "key", 1).has_value());
  // Saving runs on another thread under a time limit, so writing through the link into the FIFO
  // would show as a failure instead of a hang.
  auto saving = std::async(std::launch::async, [&] { return store.save(handle); });
  if (saving.wait_for(5s) != std::future_status::ready) {
    release_fifo_reader(data_dir_ / "pipe");
    FAIL() << "saving the settings blocked";
  }
  ASSERT_TRUE(saving.get().has_value());
  EXPECT_EQ(read_text(settings_file()), "{\n  \"key\": 1\n}\n");
  EXPECT_EQ(fs::symlink_status(data_dir_ / "settings.json.bak").type(), fs::file_type::symlink);
  EXPECT_EQ(fs::symlink_status(data_dir_ / "pipe").type(), fs::file_type::fifo);
}

// A value `depth` arrays deep whose innermost array holds `width` numbers.
json nested_value(int depth, int width) {
  json value = json::array();
  for (int index = 0; index < width; ++index) value.push_back(index);
  for (int level = 1; level < depth; ++level) value = json::array({std::move(value)});
  return value;
}

TEST_F(SettingsStoreTest, ADeeplyNestedValueIsWrittenAboutAsLargeAsItIs) {
  // With two spaces of indent per level, each of the 50,000 innermost numbers would carry about
  // 500 spaces, some 25 MB in all. The check allows only 1024 bytes beyond the compact size.
  const json deep = nested_value(250, 50'000);
  const auto compact = compact_json_size(deep);
  SettingsStore store(data_dir_, long_delay);
  const int handle = *store.load("settings.json");
  ASSERT_TRUE(store.set(handle, "deep", deep).has_value());
  ASSERT_TRUE(store.save(handle).has_value());
  EXPECT_LT(fs::file_size(settings_file()), compact + 1024);

  SettingsStore reread(data_dir_, long_delay);
  // A fresh store rereads the file, so 250 levels must load back unchanged, unlike the 1000 levels
  // refused above.
  EXPECT_EQ(**reread.get(*reread.load("settings.json"), "deep"), deep);
}

TEST_F(SettingsStoreTest, RefusesAValueOrAStoreBeyondItsLimitAndKeepsWhatWasThere) {
  SettingsStore store(data_dir_, long_delay);
  const int handle = *store.load("settings.json");
  ASSERT_TRUE(store.set(handle, "kept", "before").has_value());

  const std::string too_large(kMaxSettingValueBytes, 'x');  // two quotes more as JSON
  const auto refused = store.set(handle, "kept", too_large);
  ASSERT_FALSE(refused.has_value());
  // The refusal message names the key in single quotes, and the earlier value stays.
  EXPECT_NE(refused.error().find("'kept'"), std::string::npos) << refused.error();
  EXPECT_EQ(**store.get(handle, "kept"), json("before"));

  // Two bytes short, so that with its quotes the value is exactly kMaxSettingValueBytes as JSON
  // and is accepted.
  const std::string large(kMaxSettingValueBytes - 2, 'y');
  int stored = 0;
  // The loop stops at the first refused set; 20 is only an upper bound.
  for (; stored < 20; ++stored) {
    if (!store.set(handle, "large" + std::to_string(stored), large).has_value()) break;
  }
  // Each stored value takes the full value limit as JSON, and the keys, the "kept" entry and the
  // formatting need room too. So one fewer than the text limit divided by the value limit fits: if
  // the text limit were eight value limits, seven would be stored.
  EXPECT_EQ(stored, static_cast<int>(kMaxSettingsTextBytes / kMaxSettingValueBytes) - 1);
  // The refused set left no entry behind.
  EXPECT_FALSE(store.get(handle, "large" + std::to_string(stored))->has_value());
  ASSERT_TRUE(store.save(handle).has_value());
  EXPECT_LE(fs::file_size(settings_file()), kMaxSettingsTextBytes);
  EXPECT_EQ(**store.get(handle, "kept"), json("before"));
}

// A regular file the store could read is simply replaced; a backup is made only for an entry it
// could not use.
TEST_F(SettingsStoreTest, ARegularFileIsReplacedWithoutABackup) {
  fs::create_directories(data_dir_);
  write_text(settings_file(), R"({"isControlsActive": false})");
  SettingsStore store(data_dir_, long_delay);
  const int handle = *store.load("settings.json");
  ASSERT_TRUE(store.set(handle, "isControlsActive", true).has_value());
  ASSERT_TRUE(store.save(handle).has_value());
  EXPECT_FALSE(fs::exists(data_dir_ / "settings.json.bak"));
}

TEST_F(SettingsStoreTest, SetThenGetReturnsTheValue) {
  SettingsStore store(data_dir_, long_delay);
  const int handle = *store.load("settings.json");
  ASSERT_TRUE(store.set(handle, "isControlsActive", true).has_value());
  ASSERT_TRUE(store.set(handle, "isControlsActive", false).has_value());
  ASSERT_TRUE(store.set(handle, "list", json::array({1, "two"})).has_value());
  EXPECT_EQ(**store.get(handle, "isControlsActive"), json(false));
  EXPECT_EQ(**store.get(handle, "list"), json::array({1, "two"}));
  EXPECT_FALSE(store.get(handle, "absent")->has_value());
}

// Handles stand for file names: loading a name again gives the store already loaded, and each name
// has its own contents.
TEST_F(SettingsStoreTest, SameNameGivesSameHandleAndOtherNamesOtherStores) {
  SettingsStore store(data_dir_, long_delay);
  const int first = *store.load("settings.json");
  const int again = *store.load("settings.json");
  const int other = *store.load("other.json");
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  ASSERT_TRUE(store.set(first, "key", "settings").has_value());
  EXPECT_FALSE(store.get(other, "key")->has_value());
}

TEST_F(SettingsStoreTest, RefusesNamesThatAreNotPlainFileNames) {
  SettingsStore store(data_dir_, long_delay);
  const std::vector<std::string> refused = {
      "", ".", "..", "a/b", "../settings.json", "/etc/passwd", "dir/", std::string("a\0b", 3)};
  for (const auto& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(store.load(name).has_value());
  }
  // A leading dot alone does not make a name refused.
  EXPECT_TRUE(store.load(".settings").has_value());
}

TEST_F(SettingsStoreTest, UnknownHandleIsAnError) {
  SettingsStore store(data_dir_, long_delay);
  const int handle = *store.load("settings.json");
  // Only one handle has been given out, so handle + 100 names no store.
  const int unknown = handle + 100;
  EXPECT_FALSE(store.get(unknown, "key").has_value());
  EXPECT_FALSE(store.set(unknown, "key", 1).has_value());
  EXPECT_FALSE(store.save(unknown).has_value());
}

TEST_F(SettingsStoreTest, SaveWritesTwoSpaceIndentedJsonAndCreatesTheFolder) {
  // Two folder levels are missing, and save must create them both.
  const fs::path nested = root_ / "missing" / "data";
  SettingsStore store(nested, long_delay);
  const int handle = *store.load("settings.json");
  ASSERT_TRUE(store.set(handle, "isControlsActive", true).has_value());
  ASSERT_TRUE(store.set(handle, "nested", json{{"list", {1, 2}}}).has_value());
  auto saved = store.save(handle);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(read_text(nested / "settings.json"),
            "{\n"
            "  \"isControlsActive\": true,\n"
            "  \"nested\": {\n"
            "    \"list\": [\n"
            "      1,\n"
            "      2\n"
            "    ]\n"
            "  }\n"
            "}\n");
}

TEST_F(SettingsStoreTest, SaveReportsAFolderThatCannotBeCreated) {
  // A plain file named blocker makes creating blocker/data impossible.
  write_text(root_ / "blocker", "a file where a folder should be");
  SettingsStore store(root_ / "blocker" / "data", long_delay);
  const int handle = *store.load("settings.json");
  ASSERT_TRUE(store.set(handle, "key", 1).has_value());
  EXPECT_FALSE(store.save(handle).has_value());
}

TEST_F(SettingsStoreTest, SetWritesOnlyAfterTheDelay) {
  SettingsStore store(data_dir_, long_delay);
  const int handle = *store.load("settings.json");
  ASSERT_TRUE(store.set(handle, "key", 1).has_value());
  // set only schedules a write; with the ten-second delay nothing is on disk until save.
  EXPECT_FALSE(fs::exists(settings_file()));
  ASSERT_TRUE(store.save(handle).has_value());
  EXPECT_EQ(read_text(settings_file()), "{\n  \"key\": 1\n}\n");
}

TEST_F(SettingsStoreTest, QuickSetsAreWrittenTogetherByTheTimer) {
  // file_becomes polls until the timer's write lands. Keys come out in sorted order, and count
  // holds its last value, 5.
  SettingsStore store(data_dir_, 50ms);
  const int handle = *store.load("settings.json");
  for (int value = 1; value <= 5; ++value) {
    ASSERT_TRUE(store.set(handle, "count", value).has_value());
    ASSERT_TRUE(store.set(handle, "key" + std::to_string(value), true).has_value());
  }
  EXPECT_TRUE(file_becomes(settings_file(),
                           "{\n  \"count\": 5,\n  \"key1\": true,\n  \"key2\": true,\n"
                           "  \"key3\": true,\n  \"key4\": true,\n  \"key5\": true\n}\n"));
}

TEST_F(SettingsStoreTest, DestructorWritesPendingChanges) {
  {
    SettingsStore store(data_dir_, long_delay);
    const int settings = *store.load("settings.json");
    const int other = *store.load("other.json");
    ASSERT_TRUE(store.set(settings, "isControlsActive", true).has_value());
    ASSERT_TRUE(store.set(other, "key", "value").has_value());
  }
  // Both stores were written when the SettingsStore was destroyed, long before the delay would
  // have run out.
  EXPECT_EQ(read_text(settings_file()), "{\n  \"isControlsActive\": true\n}\n");
  EXPECT_EQ(read_text(data_dir_ / "other.json"), "{\n  \"key\": \"value\"\n}\n");
}

TEST_F(SettingsStoreTest, ConcurrentSetsAreAllKept) {
  // A 1 ms delay lets timer writes run while the threads are still setting. All 4 × 50 = 200
  // distinct keys must survive.
  SettingsStore store(data_dir_, 1ms);
  const int handle = *store.load("settings.json");
  std::vector<std::thread> writers;
  for (int thread = 0; thread < 4; ++thread) {
    writers.emplace_back([&store, handle, thread] {
      for (int index = 0; index < 50; ++index) {
        ASSERT_TRUE(store.set(handle, std::to_string(thread) + "-" + std::to_string(index), index)
                        .has_value());
      }
    });
  }
  for (auto& writer : writers) writer.join();
  ASSERT_TRUE(store.save(handle).has_value());
  const json saved = json::parse(read_text(settings_file()));
  EXPECT_EQ(saved.size(), 200u);
  // The last key of the last thread, holding its own index.
  EXPECT_EQ(saved["3-49"], json(49));
}

}  // namespace
}  // namespace vellumar
