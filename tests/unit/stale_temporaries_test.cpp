/*
 * Fills a folder with leftovers of different names, kinds and ages, runs remove_stale_temporaries
 * over it and over a folder that doesn't exist, then checks what remains. Only regular files named
 * exactly like the writer's temporaries and older than the minimum age are expected to be gone.
 * Folders, symlinks, the link's target and a matching file in a subfolder all stay. The missing
 * folder must not make the call throw.
 */
#include "services/stale_temporaries.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The 11-minute case is removed and the 1-minute case kept, so the cutoff lies between them.
constexpr auto kMinAge = std::chrono::minutes(10);
// The same name is placed again in a subfolder to show the sweep does not descend into folders.
constexpr const char* kWriterName = ".vellumar-0123456789abcdef.tmp";

enum class Kind { File, Folder, Link };

struct Leftover {
  std::string name;
  Kind kind;
  std::chrono::minutes age;
  bool removed;
};

// link_target is used only for Kind::Link. The other kinds ignore it.
void make(const fs::path& path, Kind kind, const fs::path& link_target) {
  switch (kind) {
    case Kind::File:
      std::ofstream(path) << "partial";
      break;
    case Kind::Folder:
      fs::create_directory(path);
      break;
    case Kind::Link:
      fs::create_symlink(link_target, path);
      break;
  }
}

TEST(StaleTemporaries, RemovesOnlyTheWritersOldFiles) {
  // After the two removable cases, each one changes a single detail of the name: uppercase hex, 15
  // or 17 digits, a non-hex letter, no leading dot, an extra suffix. The last two cases change the
  // entry's kind instead.
  const Leftover cases[] = {
      {kWriterName, Kind::File, 60min, true},
      {".vellumar-fedcba9876543210.tmp", Kind::File, 11min, true},
      {".vellumar-00000000000000ff.tmp", Kind::File, 1min, false},
      {".vellumar-0123456789ABCDEF.tmp", Kind::File, 60min, false},
      {".vellumar-0123456789abcde.tmp", Kind::File, 60min, false},
      {".vellumar-0123456789abcdef0.tmp", Kind::File, 60min, false},
      {".vellumar-0123456789abcdeg.tmp", Kind::File, 60min, false},
      {"vellumar-0123456789abcdef.tmp", Kind::File, 60min, false},
      {".vellumar-0123456789abcdef.tmp.json", Kind::File, 60min, false},
      {"Notes.json", Kind::File, 60min, false},
      {".vellumar-1111111111111111.tmp", Kind::Folder, 60min, false},
      {".vellumar-2222222222222222.tmp", Kind::Link, 60min, false},
  };
  test_support::TempFolder temp("vellumar-stale");
  const fs::path spaces = temp.path() / "Spaces";
  const fs::path inner = spaces / "inner";
  const fs::path link_target = temp.path() / "linked.txt";
  fs::create_directories(inner);
  std::ofstream(link_target) << "kept";
  const auto now = fs::file_time_type::clock::now();
  for (const auto& leftover : cases) {
    make(spaces / leftover.name, leftover.kind, link_target);
    // last_write_time follows symlinks, so setting it on a link would age the target instead. The
    // target's age is set separately below.
    if (leftover.kind != Kind::Link)
      fs::last_write_time(spaces / leftover.name, now - leftover.age);
  }
  std::ofstream(inner / kWriterName) << "in a folder below";
  fs::last_write_time(inner / kWriterName, now - 60min);
  // The target is also made old, so a sweep that followed the link and removed what it points to
  // would be caught.
  fs::last_write_time(link_target, now - 60min);

  // The second folder is never created.
  remove_stale_temporaries({spaces, temp.path() / "Missing"}, kMinAge);

  for (const auto& leftover : cases) {
    // symlink_status checks the link entry itself, so a dangling or followed link cannot mislead
    // the check.
    EXPECT_EQ(fs::exists(fs::symlink_status(spaces / leftover.name)), !leftover.removed)
        << leftover.name;
  }
  EXPECT_TRUE(fs::exists(inner / kWriterName));
  EXPECT_TRUE(fs::exists(link_target));
}

}  // namespace
}  // namespace vellumar
