/*
 * Exercises the files service against a real scratch folder. Each test builds files, folders,
 * links or pipes with std::filesystem or POSIX calls, runs one files:: function, and checks both
 * its Result and what is left on disk. Failures go through expect_error_naming, which requires the
 * error text to carry both the offending path and the system's reason, so the service's messages
 * must keep both. The fixture's put and bytes_of write and read raw bytes under root_, and each
 * test starts from the fixture's own fresh folder.
 */
#include "services/file_service.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

class FileServiceTest : public ::testing::Test {
 protected:
  test_support::TempFolder temp_{"vellumar-files"};
  // Initialized from temp_ in declaration order, so it must stay declared below temp_; swapping
  // the two fields would read temp_ before it is built.
  const fs::path root_ = temp_.path();

  fs::path put(const std::string& name, const std::string& bytes) {
    // The ofstream is a temporary, so it is flushed and closed at the end of this statement and
    // the bytes are on disk before the path is returned; binary mode writes the bytes exactly as
    // given.
    std::ofstream(root_ / name, std::ios::binary) << bytes;
    return root_ / name;
  }
  std::string bytes_of(const std::string& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    // Reads up to end of file with istreambuf_iterator, so an empty file, or one that cannot be
    // opened, gives an empty string rather than a failure.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// ASSERT_FALSE here returns only from this helper on failure, so the calling test goes on with its
// next check; path and reason are each searched as substrings of the message.
template <class T>
void expect_error_naming(const Result<T>& result, const fs::path& path, std::string_view reason) {
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find(path.string()), std::string::npos) << result.error();
  EXPECT_NE(result.error().find(reason), std::string::npos) << result.error();
}

TEST_F(FileServiceTest, ExistsForFilesAndFoldersButNotForMissingOrDanglingPaths) {
  put("file.json", "{}");
  fs::create_directory(root_ / "folder");
  // The link's target is never created, so the link dangles.
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  EXPECT_EQ(files::exists(root_ / "file.json"), true);
  EXPECT_EQ(files::exists(root_ / "folder"), true);
  EXPECT_EQ(files::exists(root_), true);
  EXPECT_EQ(files::exists(root_ / "missing"), false);
  EXPECT_EQ(files::exists(root_ / "missing/deeper"), false);
  // A path that runs through a regular file answers false rather than an error.
  EXPECT_EQ(files::exists(root_ / "file.json/inside"), false);
  // A dangling link answers false, so the check follows links to their targets.
  EXPECT_EQ(files::exists(root_ / "dangling"), false);
}

TEST_F(FileServiceTest, MakeDirectoryCreatesOneLevel) {
  ASSERT_TRUE(files::make_directory(root_ / "Vellumar").has_value());
  EXPECT_TRUE(fs::is_directory(root_ / "Vellumar"));
}

TEST_F(FileServiceTest, MakeDirectoryRefusesAnExistingOrParentlessFolder) {
  fs::create_directory(root_ / "Vellumar");
  expect_error_naming(files::make_directory(root_ / "Vellumar"), root_ / "Vellumar",
                      "already exists");
  // Only one level is made: with a missing parent the call fails with the system's reason, and the
  // assertion below shows no partial folder is left.
  expect_error_naming(files::make_directory(root_ / "a/b"), root_ / "a/b",
                      "No such file or directory");
  EXPECT_FALSE(fs::exists(root_ / "a"));
}

TEST_F(FileServiceTest, ReadDirectoryTellsTheKindOfEachEntry) {
  put("note.json", "{}");
  fs::create_directory(root_ / "old.json");
  fs::create_symlink(root_ / "note.json", root_ / "link.json");
  fs::create_symlink(root_ / "old.json", root_ / "folder-link");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");

  const auto entries = files::read_directory(root_);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  // A link is of the kind of what it points to; a dangling one is neither.
  std::map<std::string, std::array<bool, 2>> kinds;  // file, directory
  // Keyed by name because the listing keeps the system's order; the map also makes the comparison
  // ignore order.
  for (const auto& entry : *entries) kinds[entry.name] = {entry.is_file, entry.is_directory};
  const std::map<std::string, std::array<bool, 2>> expected = {
      {"note.json", {true, false}},   {"old.json", {false, true}},  {"link.json", {true, false}},
      {"folder-link", {false, true}}, {"dangling", {false, false}},
  };
  EXPECT_EQ(kinds, expected);
}

TEST_F(FileServiceTest, ReadDirectoryKeepsTheSystemsOrder) {
  for (const char* name : {"b.json", "c.json", "a.json", "e.json", "d.json"}) put(name, "");
  std::vector<std::string> system_order;
  DIR* folder = ::opendir(root_.c_str());
  ASSERT_NE(folder, nullptr);
  // The expected order comes from readdir itself, dropping the dot entries, because directory
  // order differs between file systems and the service must pass it through unsorted.
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") system_order.push_back(name);
  }
  ::closedir(folder);

  const auto entries = files::read_directory(root_);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  std::vector<std::string> names;
  for (const auto& entry : *entries) names.push_back(entry.name);
  EXPECT_EQ(names, system_order);
}

TEST_F(FileServiceTest, ReadDirectoryLeavesOutNamesThatAreNotUtf8) {
  put("caf\xe9.json", "{}");
  put("caf\xc3\xa9.json", "{}");
  const auto entries = files::read_directory(root_);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  // Both names exist on disk, yet only the valid UTF-8 one is listed; the other is skipped rather
  // than failing the whole read.
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "caf\xc3\xa9.json");
}

TEST_F(FileServiceTest, ReadDirectoryFailsForAMissingFolderOrAFile) {
  put("file.json", "{}");
  expect_error_naming(files::read_directory(root_ / "missing"), root_ / "missing",
                      "No such file or directory");
  expect_error_naming(files::read_directory(root_ / "file.json"), root_ / "file.json",
                      "Not a directory");
}

TEST_F(FileServiceTest, StatGivesSizeKindAndModificationTimeInMilliseconds) {
  const fs::path file = put("note.json", "hello");
  // UTIME_OMIT leaves the access time alone; the modification time is set to 1,700,000,000 s and
  // 123,456,789 ns.
  const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                             {.tv_sec = 1'700'000'000, .tv_nsec = 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const auto status = files::stat(file);
  ASSERT_TRUE(status.has_value()) << status.error();
  // The nanoseconds are cut to whole milliseconds: 1,700,000,000 s times 1000 plus 123 ms gives
  // 1,700,000,000,123.
  EXPECT_EQ(status->mtime_ms, 1'700'000'000'123);
  EXPECT_EQ(status->size, 5u);
  EXPECT_TRUE(status->is_file);
  EXPECT_FALSE(status->is_directory);

  const auto folder = files::stat(root_);
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_TRUE(folder->is_directory);
  EXPECT_FALSE(folder->is_file);
}

TEST_F(FileServiceTest, StatOfAMissingFileIsAnError) {
  expect_error_naming(files::stat(root_ / "missing.json"), root_ / "missing.json",
                      "No such file or directory");
}

TEST_F(FileServiceTest, ReadTextFileReturnsTheWholeText) {
  // Multi-byte UTF-8 at the start plus 200,000 more bytes, so a reader that dropped bytes or
  // stopped short would fail the comparison.
  const std::string text = "{\"name\":\"Welcome \xf0\x9f\x8e\x89\"}\n" + std::string(200'000, 'x');
  put("note.json", text);
  put("empty.json", "");
  EXPECT_EQ(files::read_text_file(root_ / "note.json"), text);
  // An empty file is a valid empty text, not an error.
  EXPECT_EQ(files::read_text_file(root_ / "empty.json"), "");
}

TEST_F(FileServiceTest, ReadTextFileRefusesWhatIsNotAReadableTextFile) {
  put("latin1.json", "caf\xe9");
  fs::create_directory(root_ / "folder");
  // A FIFO exists but is not a regular file, so its refusal has to come from a check of the file's
  // kind.
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  expect_error_naming(files::read_text_file(root_ / "latin1.json"), root_ / "latin1.json", "UTF-8");
  expect_error_naming(files::read_text_file(root_ / "folder"), root_ / "folder", "Is a directory");
  expect_error_naming(files::read_text_file(root_ / "pipe"), root_ / "pipe", "not a regular file");
  expect_error_naming(files::read_text_file(root_ / "missing"), root_ / "missing",
                      "No such file or directory");
}

TEST_F(FileServiceTest, WriteTextFileCreatesAndReplaces) {
  ASSERT_TRUE(files::write_text_file(root_ / "note.json", "first").has_value());
  EXPECT_EQ(bytes_of("note.json"), "first");
  ASSERT_TRUE(files::write_text_file(root_ / "note.json", "second \xe2\x9c\x93").has_value());
  EXPECT_EQ(bytes_of("note.json"), "second \xe2\x9c\x93");
}

TEST_F(FileServiceTest, WriteTextFileRefusesNonUtf8TextAndKeepsTheFile) {
  put("note.json", "old");
  expect_error_naming(files::write_text_file(root_ / "note.json", "caf\xe9"), root_ / "note.json",
                      "UTF-8");
  // The text is refused before anything is written, so the old content stays intact.
  EXPECT_EQ(bytes_of("note.json"), "old");
}

TEST_F(FileServiceTest, CreateFileMakesAnEmptyFile) {
  ASSERT_TRUE(files::create_file(root_ / "new.json").has_value());
  EXPECT_TRUE(fs::is_regular_file(root_ / "new.json"));
  EXPECT_EQ(fs::file_size(root_ / "new.json"), 0u);
}

TEST_F(FileServiceTest, CreateFileNeverTruncatesAnExistingFile) {
  put("note.json", "keep me");
  expect_error_naming(files::create_file(root_ / "note.json"), root_ / "note.json",
                      "already exists");
  EXPECT_EQ(bytes_of("note.json"), "keep me");
  // Creation is exclusive, and a missing parent folder is reported, not created.
  expect_error_naming(files::create_file(root_ / "missing/new.json"), root_ / "missing/new.json",
                      "No such file or directory");
}

TEST_F(FileServiceTest, WriteNewFileNeverReplacesWhatIsThere) {
  const auto written = files::write_new_file(root_ / "new.json", "text");
  ASSERT_TRUE(written.has_value()) << written.error();
  // The result carries the number of bytes written, 4 for "text".
  EXPECT_EQ(written->size, 4u);
  EXPECT_EQ(bytes_of("new.json"), "text");
  expect_error_naming(files::write_new_file(root_ / "new.json", "other"), root_ / "new.json",
                      "already exists");
  EXPECT_EQ(bytes_of("new.json"), "text");
}

// Each case: the backups already beside the space, and the name the next one takes.
TEST_F(FileServiceTest, WriteBackupTakesTheFirstBackupNameNotTaken) {
  // The fourth case shows that the first free name is taken rather than one past the highest: with
  // only a.json.2.bak present the backup is a.json.bak. The fifth shows that a folder at a name
  // makes that name taken, just like a file.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "a.json.bak"},
      {{"a.json.bak"}, "a.json.2.bak"},
      {{"a.json.bak", "a.json.2.bak"}, "a.json.3.bak"},
      {{"a.json.2.bak"}, "a.json.bak"},
      {{"a.json.bak/"}, "a.json.2.bak"},
  };
  for (const auto& [taken, expected] : cases) {
    SCOPED_TRACE(expected);
    // Each case starts from an empty root, since backups left by the case before would take names.
    fs::remove_all(root_);
    fs::create_directory(root_);
    for (const auto& name : taken) {
      if (name.ends_with('/')) {
        fs::create_directory(root_ / name);
      } else {
        put(name, "earlier");
      }
    }
    const auto backup = files::write_backup(root_ / "a.json", "original");
    ASSERT_TRUE(backup.has_value()) << backup.error();
    EXPECT_EQ(*backup, root_ / expected);
    EXPECT_EQ(bytes_of(expected), "original");
    // Earlier backups keep their bytes, so no taken name is reused by overwriting.
    for (const auto& name : taken) {
      if (!name.ends_with('/')) EXPECT_EQ(bytes_of(name), "earlier") << name;
    }
  }
}

// The error names the first backup name tried, a.json.bak beside a.json, because that file could
// not be created.
TEST_F(FileServiceTest, WriteBackupFailsWhereNoFileCanBeMade) {
  expect_error_naming(files::write_backup(root_ / "missing/a.json", "original"),
                      root_ / "missing/a.json.bak", "No such file or directory");
}

TEST_F(FileServiceTest, RenameFileMovesTheFile) {
  put("old.json", "content");
  ASSERT_TRUE(files::rename_file(root_ / "old.json", root_ / "new.json").has_value());
  EXPECT_FALSE(fs::exists(root_ / "old.json"));
  EXPECT_EQ(bytes_of("new.json"), "content");
}

TEST_F(FileServiceTest, RenameFileNeverReplacesAnExistingTarget) {
  put("a.json", "A");
  put("b.json", "B");
  expect_error_naming(files::rename_file(root_ / "a.json", root_ / "b.json"), root_ / "b.json",
                      "already exists");
  EXPECT_EQ(bytes_of("a.json"), "A");
  EXPECT_EQ(bytes_of("b.json"), "B");
  // Renaming a file onto itself is refused too, since the target exists.
  expect_error_naming(files::rename_file(root_ / "a.json", root_ / "a.json"), root_ / "a.json",
                      "already exists");
  EXPECT_EQ(bytes_of("a.json"), "A");
}

// A missing source is named in the error, and no target file is left behind.
TEST_F(FileServiceTest, RenameFileOfAMissingFileIsAnError) {
  expect_error_naming(files::rename_file(root_ / "missing.json", root_ / "new.json"),
                      root_ / "missing.json", "No such file or directory");
  EXPECT_FALSE(fs::exists(root_ / "new.json"));
}

TEST_F(FileServiceTest, RemoveFileDeletesAFile) {
  put("note.json", "x");
  ASSERT_TRUE(files::remove_file(root_ / "note.json").has_value());
  EXPECT_FALSE(fs::exists(root_ / "note.json"));
}

TEST_F(FileServiceTest, RemoveFileLeavesFoldersAndReportsMissingFiles) {
  fs::create_directory(root_ / "Spaces");
  put("Spaces/inside.json", "x");
  // A folder is refused even when files are in it, and its contents stay.
  expect_error_naming(files::remove_file(root_ / "Spaces"), root_ / "Spaces", "Is a directory");
  EXPECT_EQ(bytes_of("Spaces/inside.json"), "x");
  expect_error_naming(files::remove_file(root_ / "missing.json"), root_ / "missing.json",
                      "No such file or directory");
}

}  // namespace
}  // namespace vellumar
