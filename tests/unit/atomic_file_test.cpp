#include "services/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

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
  std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.insert(fs::relative(entry.path(), folder).string());
    }
    return names;
  }
  mode_t permissions_of(const std::string& name) {
    struct stat status {};
    EXPECT_EQ(::stat((root_ / name).c_str(), &status), 0);
    return status.st_mode & 07777;
  }
};

// Sets the process umask for one test and puts the old one back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST_F(AtomicFileTest, CreatesAMissingFile) {
  ASSERT_TRUE(write_file_atomically(root_ / "note.json", "{\"type\":\"doc\"}").has_value());
  EXPECT_EQ(bytes_of("note.json"), "{\"type\":\"doc\"}");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

TEST_F(AtomicFileTest, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  put("note.json", std::string(10'000, 'o'));
  ASSERT_TRUE(write_file_atomically(root_ / "note.json", "new").has_value());
  EXPECT_EQ(bytes_of("note.json"), "new");
  ASSERT_TRUE(write_file_atomically(root_ / "note.json", "").has_value());
  EXPECT_EQ(bytes_of("note.json"), "");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

TEST_F(AtomicFileTest, ANewFileGetsTheModeAnyNewFileWouldGet) {
  const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
  for (const auto& [mask, expected] : cases) {
    ScopedUmask umask(mask);
    fs::remove(root_ / "note.json");
    ASSERT_TRUE(write_file_atomically(root_ / "note.json", "x").has_value());
    EXPECT_EQ(permissions_of("note.json"), expected) << std::oct << mask;
  }
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsMode) {
  ScopedUmask umask(022);
  for (const mode_t mode : {0600, 0640, 0664}) {
    put("note.json", "old");
    fs::permissions(root_ / "note.json", static_cast<fs::perms>(mode));
    ASSERT_TRUE(write_file_atomically(root_ / "note.json", "new").has_value());
    EXPECT_EQ(permissions_of("note.json"), mode) << std::oct << mode;
  }
}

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
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
  rlimit small_limit = previous_limit;
  small_limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small_limit), 0);

  const auto written = write_file_atomically(root_ / "note.json", std::string(64 * 1024, 'n'));

  ::setrlimit(RLIMIT_FSIZE, &previous_limit);
  std::signal(SIGXFSZ, previous_handler);
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("File too large"), std::string::npos) << written.error();
  EXPECT_EQ(bytes_of("note.json"), "old content");
  EXPECT_EQ(names_in(root_), std::set<std::string>{"note.json"});
}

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
    threads.emplace_back([&, writer] {
      for (int i = 0; i < kWritesEach; ++i) {
        if (!write_file_atomically(root_ / "note.json", contents[writer])) ++failures[writer];
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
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
  for (const auto& [description, links, written, real] : cases) {
    SCOPED_TRACE(description);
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
      EXPECT_EQ(fs::read_symlink(root_ / link).filename(), fs::path(points_to).filename());
    }
  }
  for (const auto& name : names_in(root_)) {
    EXPECT_FALSE(name.find(".tmp") != std::string::npos) << name;
  }
}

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
