/*
 * Exercises SpaceSearch, which keeps a SQLite index of the text in the spaces folder's .json files
 * and answers literal substring queries with ranked hits and snippets. The fixture starts a search
 * in SetUp. Tests then either announce saves, renames and removals, or change files behind its
 * back and call reconcile. Queries go through answer(), which waits for pending work first. Many
 * tests damage, lock, delete, link or replace the index file and expect searches still to give
 * correct results. Files the index path points at must not change.
 */
#include "services/space_search.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The file's inode number, which changes when the file is deleted and made anew.
ino_t file_number(const fs::path& file) {
  // If stat fails, the test is flagged and the zeroed inode is returned.
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return status.st_ino;
}

// The text is inserted unescaped, so callers must pass text without quotes or backslashes.
std::string paragraph_doc(const std::string& text) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" +
         text + R"("}]}]})";
}

class SpaceSearchTest : public ::testing::Test {
 protected:
  // Each test begins with a running search over an empty folder; tests that must prepare the index
  // path first reset it.
  void SetUp() override {
    fs::create_directories(spaces_);
    start();
  }

  void start() {
    search_ = std::make_unique<SpaceSearch>(spaces_, index_file_);
    search_->start();
  }

  // Writes a space file behind the search's back, `age` before a fixed moment.
  void place(const std::string& name, const std::string& contents,
             fs::file_time_type::duration age = 0s) {
    const fs::path file = spaces_ / (name + ".json");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
    // Giving each file moment_ minus age controls its time exactly. Equal ages give equal times,
    // while a different age alone marks a file as changed.
    fs::last_write_time(file, moment_ - age);
  }

  // Writes a space file the way a save through the host does.
  void save(const std::string& name, const std::string& contents) {
    place(name, contents);
    search_->file_written(spaces_ / (name + ".json"));
  }

  // Waiting first makes announced saves visible; the limit of 100 exceeds any test's hits.
  SearchAnswer answer(const std::string& query) {
    search_->wait_idle();
    auto found = search_->search(query, 100);
    EXPECT_TRUE(found.has_value()) << found.error();
    return found.value_or(SearchAnswer{});
  }

  std::vector<std::string> names_found(const std::string& query) {
    std::vector<std::string> names;
    for (const auto& hit : answer(query).hits.spaces) names.push_back(hit.name);
    return names;
  }

  using Names = std::vector<std::string>;

  test_support::TempFolder temp_{"vellumar-search"};
  const fs::path spaces_ = temp_.path() / "Documents" / "Vellumar" / "Spaces";
  const fs::path index_file_ = temp_.path() / "cache" / "search-index.sqlite";
  const fs::file_time_type moment_ = fs::file_time_type::clock::now();
  std::unique_ptr<SpaceSearch> search_;
};

// The beaver text replaces the otter text rather than adding to it, a renamed file's hit carries
// its new name, and a removal drops only that space.
TEST_F(SpaceSearchTest, FollowsSavesRenamesAndRemovals) {
  save("Animals", paragraph_doc("The otter swims"));
  save("Plants", paragraph_doc("Moss grows"));
  EXPECT_EQ(names_found("otter"), Names{"Animals"});

  save("Animals", paragraph_doc("The beaver builds"));
  EXPECT_EQ(names_found("otter"), Names{});
  EXPECT_EQ(names_found("beaver"), Names{"Animals"});

  fs::rename(spaces_ / "Animals.json", spaces_ / "Rivers.json");
  search_->file_renamed(spaces_ / "Animals.json", spaces_ / "Rivers.json");
  EXPECT_EQ(names_found("beaver"), Names{"Rivers"});

  fs::remove(spaces_ / "Rivers.json");
  search_->file_removed(spaces_ / "Rivers.json");
  EXPECT_EQ(names_found("beaver"), Names{});
  EXPECT_EQ(names_found("moss"), Names{"Plants"});
}

// A .json in a sibling folder and a .md inside the spaces folder are both ignored even when
// announced.
TEST_F(SpaceSearchTest, IgnoresFilesOutsideTheSpacesFolder) {
  const fs::path exports = spaces_.parent_path() / "Exports";
  fs::create_directories(exports);
  std::ofstream(exports / "Otter.json") << "otter";
  search_->file_written(exports / "Otter.json");
  std::ofstream(spaces_ / "Otter.md") << "otter";
  search_->file_written(spaces_ / "Otter.md");
  EXPECT_EQ(names_found("otter"), Names{});
}

TEST_F(SpaceSearchTest, ReconcilesWithFilesChangedBehindItsBack) {
  place("Kept", paragraph_doc("stays as it was"));
  place("Edited", paragraph_doc("first version"));
  place("Touched", paragraph_doc("abcd"));
  place("Deleted", paragraph_doc("soon gone"));
  search_->reconcile();
  EXPECT_EQ(names_found("version"), Names{"Edited"});

  // Edited changes in size. Touched keeps the same size but its time moves an hour back, so
  // reconcile must compare times as well as sizes.
  place("Edited", paragraph_doc("second draft"));
  place("Touched", paragraph_doc("wxyz"), 1h);  // same size, another time
  fs::remove(spaces_ / "Deleted.json");
  place("Added", paragraph_doc("newly arrived"));
  search_->reconcile();

  EXPECT_EQ(names_found("version"), Names{});
  EXPECT_EQ(names_found("draft"), Names{"Edited"});
  EXPECT_EQ(names_found("wxyz"), Names{"Touched"});
  EXPECT_EQ(names_found("gone"), Names{});
  EXPECT_EQ(names_found("arrived"), Names{"Added"});
  EXPECT_EQ(names_found("stays"), Names{"Kept"});

  // Reconciling only reads the space files; Kept's bytes stay as placed.
  std::ifstream kept(spaces_ / "Kept.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
            paragraph_doc("stays as it was"));
}

// With no reconcile after the restart, only New is found, so starting compares the stored index
// with the folder.
TEST_F(SpaceSearchTest, ReconcilingFindsTheFilesOfAnEarlierRunAndOnlyThem) {
  place("Old", paragraph_doc("lasting words"));
  search_->reconcile();
  search_->wait_idle();
  search_.reset();
  fs::remove(spaces_ / "Old.json");
  place("New", paragraph_doc("lasting too"));
  start();
  EXPECT_EQ(names_found("lasting"), Names{"New"});
}

struct QueryCase {
  std::string query;
  std::vector<std::string> found;
};

// Makes gtest show each parameter as its quoted query.
void PrintTo(const QueryCase& tested, std::ostream* out) {
  *out << '\'' << tested.query << '\'';
}

class LiteralQueryTest : public SpaceSearchTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(LiteralQueryTest, TakesTheQueryLiterally) {
  // These files are not document JSON and are indexed as their raw text.
  place("Syntax", R"(He said "quoted" then star* and (paren) NEAR(a b) col:on -minus ^caret)");
  place("Words", "cats OR dogs, not near anything; a b c");
  place("Letters", "ÄPFEL und Ärger, ПРИВЕТ, ΛΟΓΟΣ");
  place("Nul", std::string("nul\0byte", 8));
  search_->reconcile();
  EXPECT_EQ(names_found(GetParam().query), GetParam().found) << GetParam().query;
}

// Queries match as literal, case-insensitive substrings. Quotes, "*", NEAR, OR, AND, "col:", "-"
// and "^" carry no meaning, so "cats OR dogs" matches the text itself while "cats OR birds"
// matches nothing. Case folding covers Latin, Cyrillic and Greek letters. Blank and empty queries
// find nothing. NUL bytes match as characters, but a query made only of NULs finds nothing.
INSTANTIATE_TEST_SUITE_P(
    SyntaxCharacters, LiteralQueryTest,
    ::testing::Values(QueryCase{R"("quoted")", {"Syntax"}}, QueryCase{R"(")", {"Syntax"}},
                      QueryCase{"star*", {"Syntax"}}, QueryCase{"s*", {}},
                      QueryCase{"(paren)", {"Syntax"}}, QueryCase{"NEAR(a b)", {"Syntax"}},
                      QueryCase{"cats OR dogs", {"Words"}}, QueryCase{"cats OR birds", {}},
                      QueryCase{"col:on", {"Syntax"}}, QueryCase{"-minus", {"Syntax"}},
                      QueryCase{"^caret", {"Syntax"}}, QueryCase{"cats AND dogs", {}},
                      QueryCase{"äpfel", {"Letters"}}, QueryCase{"привет", {"Letters"}},
                      QueryCase{"λογος", {"Letters"}}, QueryCase{"Ä", {"Letters"}},
                      QueryCase{"a b", {"Syntax", "Words"}}, QueryCase{"  ", {}}, QueryCase{"", {}},
                      QueryCase{std::string("l\0b", 3), {"Nul"}}, QueryCase{"byte", {"Nul"}},
                      QueryCase{std::string("\0\0\0", 3), {}}));

// Matches overlap: "aa" occurs 3 times in "aaaa" (at 0, 1 and 2) but once in "xaa" and "aa". Many
// leads on count, and Newer (1 h old) beats Few (2 h old) on equal counts. mtime_ms is the file
// time moved to the system clock, in milliseconds since the epoch.
TEST_F(SpaceSearchTest, RanksByMatchesThenNewestAndCountsOverlaps) {
  place("Few", "aa", 2h);
  place("Many", "aaaa", 3h);
  place("Newer", "xaa", 1h);
  search_->reconcile();
  const auto hits = answer("aa").hits;
  ASSERT_EQ(hits.spaces.size(), 3u);
  EXPECT_EQ(hits.spaces[0].name, "Many");
  EXPECT_EQ(hits.spaces[0].matches, 3u);
  EXPECT_EQ(hits.spaces[1].name, "Newer");
  EXPECT_EQ(hits.spaces[2].name, "Few");
  EXPECT_EQ(hits.matching_spaces, 3u);
  EXPECT_EQ(hits.spaces[1].mtime_ms,
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::file_clock::to_sys(moment_ - 1h).time_since_epoch())
                .count());
}

// The match keeps its original case. Before it, context is cut to 30 x's with a leading ellipsis,
// and the newline becomes a space. The y's run past the window, so the after part ends in an
// ellipsis. Both otters count toward matches.
TEST_F(SpaceSearchTest, ShowsTheFirstMatchInItsContextOnOneLine) {
  const std::string long_start(60, 'x');
  place("Notes", long_start + "\nFind the OTTER here\nand another otter " + std::string(120, 'y'));
  search_->reconcile();
  const auto hits = answer("otter").hits;
  ASSERT_EQ(hits.spaces.size(), 1u);
  const Snippet& snippet = hits.spaces[0].snippet;
  EXPECT_EQ(snippet.match, "OTTER");
  EXPECT_EQ(snippet.before, "…" + std::string(30, 'x') + " Find the ");
  EXPECT_TRUE(snippet.after.starts_with(" here and another otter yyy"));
  EXPECT_TRUE(snippet.after.ends_with("y…"));
  EXPECT_EQ(hits.spaces[0].matches, 2u);
}

TEST_F(SpaceSearchTest, RebuildsAnIndexFileThatIsNotAnIndex) {
  place("Notes", paragraph_doc("survives damage"));
  search_->reconcile();
  search_->wait_idle();
  search_.reset();
  // The logs are removed so only the overwritten main file remains to be opened.
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(index_file_.string() + suffix);
  std::ofstream(index_file_, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
  start();
  EXPECT_EQ(names_found("damage"), Names{"Notes"});
}

// Another program's connection to the index file, holding a lock on it until it goes.
class IndexHolder {
 public:
  IndexHolder(const fs::path& file, const char* sql) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~IndexHolder() { sqlite3_close(db_); }
  IndexHolder(const IndexHolder&) = delete;
  IndexHolder& operator=(const IndexHolder&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

struct LockCase {
  const char* what;
  const char* sql;
};

// One case holds an exclusive lock on a rollback-journal file; the other holds a write transaction
// in whatever journal mode the file already uses. The search is reset first so the lock exists
// before it starts. Meanwhile results must be right and the file keeps its inode, so it was not
// replaced. Once the holder is gone, reconcile uses the index again.
TEST_F(SpaceSearchTest, KeepsAnIndexThatAnotherProgramHoldsLocked) {
  const LockCase cases[] = {
      {"an exclusive transaction",
       "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; "
       "BEGIN EXCLUSIVE; CREATE TABLE held(x);"},
      {"a write transaction beside the log", "BEGIN IMMEDIATE; CREATE TABLE held(x);"},
  };
  place("Notes", paragraph_doc("free again"));
  for (const auto& [what, sql] : cases) {
    search_->reconcile();
    EXPECT_EQ(names_found("free"), Names{"Notes"}) << what;
    search_.reset();
    {
      IndexHolder holder(index_file_, sql);
      const ino_t held_file = file_number(index_file_);
      start();
      // Searched without the index meanwhile.
      EXPECT_EQ(names_found("free"), Names{"Notes"}) << what;
      EXPECT_EQ(file_number(index_file_), held_file) << what;
    }
    search_->reconcile();
    EXPECT_EQ(names_found("free"), Names{"Notes"}) << what;
  }
}

// A space nested 100,000 levels deep is indexed as raw text, so "paragraph" is found in it. In
// Shallow only the text nodes are searchable, so its JSON keys are not.
TEST_F(SpaceSearchTest, IndexesASpaceNestedTooDeeplyAsItsText) {
  std::string deep = R"({"type":"doc","content":[)";
  for (int level = 0; level < 100'000; ++level) deep += R"({"type":"paragraph","content":[)";
  deep += R"({"type":"text","text":"bottom"})";
  for (int level = 0; level < 100'000; ++level) deep += "]}";
  deep += "]}";
  place("Deep", deep);
  place("Shallow", paragraph_doc("bottom line"));
  search_->reconcile();
  EXPECT_EQ(names_found("bottom"), (Names{"Deep", "Shallow"}));
  EXPECT_EQ(names_found("paragraph"), Names{"Deep"});
}

// Three hundred files of about 2 KB fill the index, then its file is cut to zero while open.
// Searches afterwards may return anything or an error. Reconcile must then restore all 300 spaces.
TEST_F(SpaceSearchTest, SurvivesAnIndexFileTruncatedWhileInUse) {
  for (int i = 0; i < 300; ++i) {
    place("Space " + std::to_string(i),
          paragraph_doc("common words " + std::string(2000, 'x') + " number" + std::to_string(i)));
  }
  search_->reconcile();
  search_->wait_idle();
  // Closed, the index's log is written into its file, which the next run reads.
  search_.reset();
  start();
  EXPECT_EQ(answer("common").hits.matching_spaces, 300u);
  fs::resize_file(index_file_, 0);
  // Answered, with or without results, or refused with an error; never a crash.
  search_->search("common", 100);
  search_->search("number7", 100);
  search_->wait_idle();
  search_->reconcile();
  EXPECT_EQ(answer("common").hits.matching_spaces, 300u);
  EXPECT_EQ(names_found("number299"), Names{"Space 299"});
}

TEST_F(SpaceSearchTest, RefusesToWriteThroughALinkAtTheIndexPath) {
  search_.reset();
  place("Notes", paragraph_doc("private words"));
  const fs::path other_program = temp_.path() / "other.sqlite";
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(other_program.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE theirs(x); INSERT INTO theirs VALUES(1);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  const fs::path victim = temp_.path() / "victim";
  std::ofstream(victim) << "someone else's file";
  const auto contents_of = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string other_before = contents_of(other_program);

  // Each round puts a symlink at the index path or one of its companion names, pointing at another
  // program's database or a plain file. Search still answers, the link stays, and both targets
  // keep their bytes; remove_all clears each round's links and any files made.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::create_directories(index_file_.parent_path());
    const fs::path link = index_file_.string() + suffix;
    fs::create_symlink(*suffix ? victim : other_program, link);
    start();
    // Searched without the index.
    EXPECT_EQ(names_found("private"), Names{"Notes"}) << suffix;
    search_.reset();
    EXPECT_TRUE(fs::is_symlink(link)) << suffix;
    EXPECT_EQ(contents_of(other_program), other_before) << suffix;
    EXPECT_EQ(contents_of(victim), "someone else's file") << suffix;
    fs::remove_all(index_file_.parent_path());
  }
}

TEST_F(SpaceSearchTest, RefusesAPipeAtTheIndexPath) {
  search_.reset();
  place("Notes", paragraph_doc("still found"));
  fs::create_directories(index_file_.parent_path());
  // Opening a FIFO can block until a writer appears; the search must answer anyway and leave the
  // pipe in place.
  ASSERT_EQ(::mkfifo(index_file_.c_str(), 0600), 0);
  start();
  EXPECT_EQ(names_found("found"), Names{"Notes"});
  EXPECT_EQ(fs::status(index_file_).type(), fs::file_type::fifo);
}

TEST_F(SpaceSearchTest, RebuildsADeletedIndexWhileRunning) {
  place("Notes", paragraph_doc("comes back"));
  search_->reconcile();
  EXPECT_EQ(names_found("back"), Names{"Notes"});
  search_.reset();
  // The index and its logs are gone before the restart, so starting must build the index again
  // from the folder.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(index_file_.string() + suffix);
  start();
  EXPECT_EQ(names_found("back"), Names{"Notes"});
}

// Once reconcile's work is done, the answer carries no indexing progress.
TEST_F(SpaceSearchTest, ReportsProgressOnlyWhileIndexing) {
  place("Notes", paragraph_doc("settled"));
  search_->reconcile();
  const auto settled = answer("settled");
  EXPECT_FALSE(settled.indexing.has_value());
  EXPECT_EQ(settled.hits.spaces.size(), 1u);
}

}  // namespace
}  // namespace vellumar
