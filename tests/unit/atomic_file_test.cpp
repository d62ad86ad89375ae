/*
 * Tests write_file_atomically and the AtomicFileWrite begin, append and commit steps against a
 * real folder that the fixture makes fresh for each test. Each test sets up files, symbolic links,
 * modes, the umask or a file size limit, writes, then checks the bytes, the mode and the full set
 * of names in the folder, so any file left behind shows up as an extra name. When a write is given
 * a FileVersion from platform::examine, the commit must refuse a file changed since that version
 * and end its error with kChangedElsewhere; read-only targets end it with kReadOnly. A test that
 * changes the umask, the size limit or the SIGXFSZ handler puts it back itself.
 */
#include "services/atomic_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.hpp"
#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// Members are initialised in declaration order, so temp_ must stay above root_, which reads its
// path.
class AtomicFileTest : public ::testing::Test {
 protected:
  test_support::TempFolder temp_{"vellumar-atomic"};
  const fs::path root_ = temp_.path();

  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string bytes_of(const std::string& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Recursive and relative, so nested entries appear as names like
  // "Spaces/Folder.json/inside.json". Comparing two of these sets catches any file created or left
  // anywhere below the folder.
  std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
  }
  // stat follows symbolic links, so for a link this gives its target's mode. The 07777 mask drops
  // the file type bits and keeps the permission, setuid, setgid and sticky bits.
  mode_t permissions_of(const std::string& name) {
    struct stat status {};
    EXPECT_EQ(::stat((root_ / name).c_str(), &status), 0);
    return status.st_mode & 07777;
  }
};

// Sets the process umask for one test and puts the old one back.
class ScopedUmask {
 public:
  // umask returns the mask it replaces, which the destructor puts back.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// The set holding only "note.json" shows that no temporary file is left beside the new one.
TEST_F(AtomicFileTest, CreatesAMissingFile) {
  ASSERT_TRUE(write_file_atomically(root_ / "note.json", "{\"type\":\"doc\"}").has_value());
  EXPECT_EQ(bytes_of("note.json"), "{\"type\":\"doc\"}");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

// 10,000 bytes replaced by three shows that no tail of the old content survives. An empty content
// is a valid write too.
TEST_F(AtomicFileTest, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  put("note.json", std::string(10'000, 'o'));
  ASSERT_TRUE(write_file_atomically(root_ / "note.json", "new").has_value());
  EXPECT_EQ(bytes_of("note.json"), "new");
  ASSERT_TRUE(write_file_atomically(root_ / "note.json", "").has_value());
  EXPECT_EQ(bytes_of("note.json"), "");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

// A new file gets 0666 with the umask bits cleared: 0666 & ~022 = 0644, & ~077 = 0600, & ~002 =
// 0664. The file is removed first so that each write creates it.
TEST_F(AtomicFileTest, ANewFileGetsTheModeAnyNewFileWouldGet) {
  const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
  for (const auto& [mask, expected] : cases) {
    ScopedUmask umask(mask);
    fs::remove(root_ / "note.json");
    ASSERT_TRUE(write_file_atomically(root_ / "note.json", "x").has_value());
    EXPECT_EQ(permissions_of("note.json"), expected) << std::oct << mask;
  }
}

// Under umask 022 a new file would get 0644, and none of these modes is 0644. Seeing each mode
// kept therefore shows it came from the replaced file.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsMode) {
  ScopedUmask umask(022);
  for (const mode_t mode : {0600, 0640, 0664}) {
    put("note.json", "old");
    fs::permissions(root_ / "note.json", static_cast<fs::perms>(mode));
    ASSERT_TRUE(write_file_atomically(root_ / "note.json", "new").has_value());
    EXPECT_EQ(permissions_of("note.json"), mode) << std::oct << mode;
  }
}

// The three failures are a missing parent folder, a target that is itself a folder, and a parent
// that is a plain file. Each error must name the target, and the folder must hold the same names
// afterwards.
TEST_F(AtomicFileTest, AFailedWriteChangesNothing) {
  fs::create_directories(root_ / "Spaces/Folder.json");
  put("Spaces/Folder.json/inside.json", "inside");
  put("plain-file", "plain");
  const fs::path targets[] = {
      root_ / "missing-folder/note.json",
      root_ / "Spaces/Folder.json",
      root_ / "plain-file/note.json",
  };
  const auto before = names_in(root_);
  for (const auto& target : targets) {
    const auto written = write_file_atomically(target, "new");
    ASSERT_FALSE(written.has_value()) << target;
    EXPECT_NE(written.error().find(target.string()), std::string::npos) << written.error();
    EXPECT_EQ(names_in(root_), before) << target;
  }
  EXPECT_EQ(bytes_of("Spaces/Folder.json/inside.json"), "inside");
  EXPECT_EQ(bytes_of("plain-file"), "plain");
}

// The file size limit stops writes even for root, so the write fails after the temporary file
// was created and partly written.
TEST_F(AtomicFileTest, AWriteThatFailsHalfwayKeepsTheOldFileAndRemovesTheTemporaryOne) {
  put("note.json", "old content");
  // With SIGXFSZ ignored, passing the limit makes the write fail with EFBIG, whose message is
  // "File too large", instead of killing the test process.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
  rlimit small_limit = previous_limit;
  // 4096 bytes against a 64 KiB content, so the temporary file is created and partly written
  // before the write fails.
  small_limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small_limit), 0);

  const auto written = write_file_atomically(root_ / "note.json", std::string(64 * 1024, 'n'));

  ::setrlimit(RLIMIT_FSIZE, &previous_limit);
  // Both the limit and the handler go back before any ASSERT can leave the test early.
  std::signal(SIGXFSZ, previous_handler);
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("File too large"), std::string::npos) << written.error();
  EXPECT_EQ(bytes_of("note.json"), "old content");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

// Eight threads write 20 times each. Every content has its own length (100,000 + writer) and its
// own letter, so a file mixing two writes could never equal any single entry.
TEST_F(AtomicFileTest, ConcurrentWritesToOneFileLeaveOneWholeContent) {
  constexpr int kWriters = 8;
  constexpr int kWritesEach = 20;
  std::vector<std::string> contents;
  for (int writer = 0; writer < kWriters; ++writer) {
    contents.push_back(std::string(100'000 + writer, static_cast<char>('a' + writer)));
  }
  std::vector<std::thread> threads;
  std::vector<int> failures(kWriters, 0);
  for (int writer = 0; writer < kWriters; ++writer) {
    // Each thread counts only in its own slot of failures, so no two threads update the same int.
    threads.emplace_back([&, writer] {
      for (int i = 0; i < kWritesEach; ++i) {
        if (!write_file_atomically(root_ / "note.json", contents[writer])) ++failures[writer];
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
  // The final bytes must equal exactly one writer's whole content.
  EXPECT_NE(std::find(contents.begin(), contents.end(), bytes_of("note.json")), contents.end());
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

struct LinkedSpace {
  std::string description;
  std::vector<std::pair<std::string, std::string>> links;  // link name, where it points
  std::string written;                                     // the link the write names
  std::string real;                                        // the file that gets the bytes
};

TEST_F(AtomicFileTest, AWriteThroughASymbolicLinkUpdatesItsTargetAndKeepsTheLink) {
  // At table build time root_ is unknown, so an "ABSOLUTE/" prefix is replaced by root_ when the
  // link is made.
  const LinkedSpace cases[] = {
      {"relative link", {{"Spaces/a.json", "a-real.json"}}, "Spaces/a.json", "Spaces/a-real.json"},
      {"link into another folder",
       {{"Spaces/b.json", "../Elsewhere/b.json"}},
       "Spaces/b.json",
       "Elsewhere/b.json"},
      {"absolute link",
       {{"Spaces/c.json", "ABSOLUTE/Elsewhere/c.json"}},
       "Spaces/c.json",
       "Elsewhere/c.json"},
      {"chain of links",
       {{"Spaces/d.json", "d-step.json"}, {"Spaces/d-step.json", "../Elsewhere/d.json"}},
       "Spaces/d.json",
       "Elsewhere/d.json"},
      {"link to a missing file",
       {{"Spaces/e.json", "../Elsewhere/e-new.json"}},
       "Spaces/e.json",
       "Elsewhere/e-new.json"},
  };
  fs::create_directories(root_ / "Spaces");
  fs::create_directories(root_ / "Elsewhere");
  // All cases share Spaces and Elsewhere, and their file names differ, so cases do not disturb
  // each other.
  for (const auto& [description, links, written, real] : cases) {
    SCOPED_TRACE(description);
    // The "-new.json" target is left missing, so the write must create it through the link.
    if (!real.ends_with("-new.json")) put(real, "old");
    for (const auto& [link, points_to] : links) {
      const std::string absolute = "ABSOLUTE/";
      fs::create_symlink(points_to.starts_with(absolute) ? root_ / points_to.substr(absolute.size())
                                                         : fs::path(points_to),
                         root_ / link);
    }

    ASSERT_TRUE(write_file_atomically(root_ / written, "new").has_value());

    EXPECT_EQ(bytes_of(real), "new");
    for (const auto& [link, points_to] : links) {
      ASSERT_TRUE(fs::is_symlink(root_ / link)) << link;
      // Only file names are compared because absolute targets carry root_. This checks that each
      // link is still a link to the same place and was not replaced by a plain file.
      EXPECT_EQ(fs::read_symlink(root_ / link).filename(), fs::path(points_to).filename());
    }
  }
  // Runs after every case, so no case may leave a name containing ".tmp".
  for (const auto& name : names_in(root_)) {
    EXPECT_FALSE(name.find(".tmp") != std::string::npos) << name;
  }
}

// File times come from a clock that moves in ticks of a few milliseconds: a change made in the
// same tick as the write before it would keep its change time.
void let_the_clock_tick() {
  // 20 ms outlasts a tick, so the outside change that follows gets a later change time than the
  // file had at begin.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// On failure this records the test failure and returns a default FileVersion, so the caller still
// runs to its own checks.
platform::FileVersion version_of(const fs::path& file) {
  const auto status = platform::examine(file);
  EXPECT_TRUE(status.has_value()) << file;
  return status ? status->version : platform::FileVersion{};
}

// Rewrites `file` in place with `bytes` and puts its modification time back, as a program that
// hides its change would.
void rewrite_keeping_the_time(const fs::path& file, const std::string& bytes) {
  // utimensat restores the access and modification times, but it sets the change time to now. So
  // only the change time, and the file's bytes, reveal the rewrite.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  // For utimensat, element 0 is the access time and element 1 the modification time.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct OutsideChange {
  std::string description;
  std::function<void(const fs::path&)> change;
  std::string kept;  // the file's bytes after the write; empty when the write replaced them
};

// What another program may do to a space while it is being saved.
std::vector<OutsideChange> outside_changes() {
  // In the first two cases size and modification time match the file begin saw, and the last
  // changes only the mode. The commit must refuse all four anyway.
  return {
      {"the same length of text, its modification time put back",
       [](const fs::path& file) { rewrite_keeping_the_time(file, "OLD"); }, "OLD"},
      {"a file of the same size and time moved over it",
       [](const fs::path& file) {
         // The sibling gets the same size of three bytes and the same times. Renaming it over the
         // file gives the name a different file.
         const fs::path other = file.string() + ".other";
         std::ofstream(other, std::ios::binary) << "OLD";
         struct stat before {};
         ::stat(file.c_str(), &before);
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ::utimensat(AT_FDCWD, other.c_str(), times, 0);
         fs::rename(other, file);
       },
       "OLD"},
      {"longer text", [](const fs::path& file) { std::ofstream(file) << "theirs"; }, "theirs"},
      {"its permissions changed",
       [](const fs::path& file) {
         fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
       },
       "old"},
  };
}

// The version is taken at begin and the change happens between append and commit. The commit must
// fail, keep the other program's bytes and remove the temporary file.
TEST_F(AtomicFileTest, AWriteGivenTheVersionItReplacesLeavesAFileChangedMeanwhile) {
  for (const auto& [description, change, kept] : outside_changes()) {
    SCOPED_TRACE(description);
    put("note.json", "old");
    auto write = AtomicFileWrite::begin(root_ / "note.json", version_of(root_ / "note.json"));
    ASSERT_TRUE(write.has_value()) << write.error();
    ASSERT_TRUE(write->append("new").has_value());
    let_the_clock_tick();
    change(root_ / "note.json");

    const auto committed = write->commit();

    ASSERT_FALSE(committed.has_value());
    EXPECT_TRUE(committed.error().ends_with(kChangedElsewhere)) << committed.error();
    EXPECT_EQ(bytes_of("note.json"), kept);
    EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
  }
}

// The version is taken before an outside rewrite that keeps size and modification time. A one-step
// write given that version must fail and leave "OLD" in place.
TEST_F(AtomicFileTest, AWriteGivenAnOldVersionIsRefusedAtOnce) {
  put("note.json", "old");
  const auto seen = version_of(root_ / "note.json");
  let_the_clock_tick();
  rewrite_keeping_the_time(root_ / "note.json", "OLD");

  const auto written = write_file_atomically(root_ / "note.json", "new", seen);

  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().ends_with(kChangedElsewhere)) << written.error();
  EXPECT_EQ(bytes_of("note.json"), "OLD");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

// After the file is removed, a write given the version of the removed file still succeeds and
// creates it again.
TEST_F(AtomicFileTest, AWriteGivenTheVersionReplacesAnUnchangedOrRecreatesARemovedFile) {
  put("note.json", "old");
  const auto seen = version_of(root_ / "note.json");
  const auto written = write_file_atomically(root_ / "note.json", "new", seen);
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(bytes_of("note.json"), "new");

  fs::remove(root_ / "note.json");
  ASSERT_TRUE(write_file_atomically(root_ / "note.json", "again", seen).has_value());
  EXPECT_EQ(bytes_of("note.json"), "again");
}

// "new text" is 8 bytes. Passing the reported version to a second write must succeed, so it
// matches what a later commit compares against.
TEST_F(AtomicFileTest, ACommitTellsTheVersionOfTheFileItPutInPlace) {
  put("note.json", "old");
  const auto written = write_file_atomically(root_ / "note.json", "new text");
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(written->version, version_of(root_ / "note.json"));
  EXPECT_EQ(written->size, 8u);
  EXPECT_TRUE(written->is_file);

  const auto again = write_file_atomically(root_ / "note.json", "new text", written->version);
  ASSERT_TRUE(again.has_value()) << "the version told is the one a later write compares: "
                                 << again.error();
}

TEST_F(AtomicFileTest, AReadOnlyFileIsNeverReplaced) {
  fs::create_directories(root_ / "Elsewhere");
  put("Elsewhere/real.json", "linked");
  fs::create_symlink("Elsewhere/real.json", root_ / "link.json");
  put("note.json", "old");
  for (const auto* name : {"note.json", "link.json"}) {
    SCOPED_TRACE(name);
    // fs::permissions follows symbolic links by default, so for "link.json" it is
    // Elsewhere/real.json that becomes 0444.
    fs::permissions(root_ / name, static_cast<fs::perms>(0444));
    const auto before = names_in(root_);

    const auto written = write_file_atomically(root_ / name, "new");

    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().ends_with(kReadOnly)) << written.error();
    EXPECT_NE(written.error().find((root_ / name).string()), std::string::npos);
    EXPECT_EQ(names_in(root_), before);
  }
  EXPECT_EQ(bytes_of("note.json"), "old");
  EXPECT_EQ(bytes_of("Elsewhere/real.json"), "linked");
}

// The mode changes only after begin and append, so the read-only check must also run at commit.
TEST_F(AtomicFileTest, AFileMadeReadOnlyDuringTheWriteIsNotReplaced) {
  put("note.json", "old");
  auto write = AtomicFileWrite::begin(root_ / "note.json");
  ASSERT_TRUE(write.has_value()) << write.error();
  ASSERT_TRUE(write->append("new").has_value());
  fs::permissions(root_ / "note.json", static_cast<fs::perms>(0444));

  const auto committed = write->commit();

  ASSERT_FALSE(committed.has_value());
  EXPECT_TRUE(committed.error().ends_with(kReadOnly)) << committed.error();
  EXPECT_EQ(bytes_of("note.json"), "old");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

struct LinkPutInPlace {
  std::string description;
  std::string linked_at_begin;   // where the target's link leads as the write begins; empty: none
  std::string linked_at_commit;  // where it leads when the write is committed
};

// The link is swapped in after begin. The commit must write through the link present at commit,
// keep that link, and leave the file linked at begin with "old".
TEST_F(AtomicFileTest, ALinkPutAtTheTargetDuringTheWriteStaysAndItsFileGetsTheText) {
  const LinkPutInPlace cases[] = {
      {"a file replaced by a link into another folder", "", "Elsewhere/a.json"},
      {"a link into this folder pointed elsewhere", "here.json", "Elsewhere/b.json"},
      {"a link replaced by a link to a missing file", "here.json", "Elsewhere/new.json"},
  };
  fs::create_directories(root_ / "Spaces");
  fs::create_directories(root_ / "Elsewhere");
  for (const auto& [description, linked_at_begin, linked_at_commit] : cases) {
    SCOPED_TRACE(description);
    const fs::path target = root_ / "Spaces/note.json";
    fs::remove(target);
    if (linked_at_begin.empty()) {
      put("Spaces/note.json", "old");
    } else {
      put("Spaces/" + linked_at_begin, "old");
      fs::create_symlink(linked_at_begin, target);
    }
    // The "new.json" case leaves the link's file missing, so the commit must create it.
    if (!linked_at_commit.ends_with("new.json")) put(linked_at_commit, "theirs");
    auto write = AtomicFileWrite::begin(target);
    ASSERT_TRUE(write.has_value()) << write.error();
    ASSERT_TRUE(write->append("new").has_value());
    fs::remove(target);
    // An absolute link target, so read_symlink below can compare it exactly with root_ /
    // linked_at_commit.
    fs::create_symlink(root_ / linked_at_commit, target);

    const auto committed = write->commit();

    ASSERT_TRUE(committed.has_value()) << committed.error();
    ASSERT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(fs::read_symlink(target), root_ / linked_at_commit);
    EXPECT_EQ(bytes_of(linked_at_commit), "new");
    if (!linked_at_begin.empty()) {
      EXPECT_EQ(bytes_of("Spaces/" + linked_at_begin), "old");
    }
    for (const auto& name : names_in(root_)) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

// Two links pointing at each other cannot be resolved. The error must mention "symbolic links",
// and a.json must stay a link.
TEST_F(AtomicFileTest, ALoopOfSymbolicLinksIsAnError) {
  fs::create_symlink("b.json", root_ / "a.json");
  fs::create_symlink("a.json", root_ / "b.json");
  const auto written = write_file_atomically(root_ / "a.json", "new");
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("symbolic links"), std::string::npos) << written.error();
  EXPECT_TRUE(fs::is_symlink(root_ / "a.json"));
}

}  // namespace
}  // namespace vellumar
