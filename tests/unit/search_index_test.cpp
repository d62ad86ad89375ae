/*
 * Checks that emptying the search index fails with a busy error, and keeps what is stored, while
 * another SQLite connection holds a write lock. It then checks that emptying works once that lock
 * is gone. A fixture helper reopens the index file each time and counts the spaces a query
 * matches.
 */
#include "services/search_index.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

class SearchIndexTest : public ::testing::Test {
 protected:
  // The spaces the index finds by `query`.
  std::size_t matching(const std::string& query) {
    auto index = SearchIndex::open(file_);
    EXPECT_TRUE(index.has_value()) << index.error().message;
    // Opening failed and the expectation above has recorded it; returning 0 avoids using an empty
    // result.
    if (!index) return 0;
    auto hits = index->search(query, 10);
    EXPECT_TRUE(hits.has_value()) << hits.error().message;
    return hits ? hits->matching_spaces : 0;
  }

  test_support::TempFolder temp_{"vellumar-index"};
  const fs::path file_ = temp_.path() / "search-index.sqlite";
};

TEST_F(SearchIndexTest, EmptiesNothingWhileAnotherConnectionHoldsALock) {
  {
    auto index = SearchIndex::open(file_);
    ASSERT_TRUE(index.has_value()) << index.error().message;
    ASSERT_TRUE(index->put({.name = "Notes", .stamp = {5, 1}, .text = "kept words"}));
  }
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &holder), SQLITE_OK);
  // BEGIN IMMEDIATE takes the database's write reservation at once, so any other connection that
  // tries to write is refused as busy until this transaction ends.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto emptied = SearchIndex::open_emptied(file_);
  ASSERT_FALSE(emptied.has_value());
  EXPECT_TRUE(emptied.error().busy()) << emptied.error().message;
  sqlite3_close(holder);

  // The refused emptying left the one entry put earlier.
  EXPECT_EQ(matching("kept"), 1u);
  ASSERT_TRUE(SearchIndex::open_emptied(file_).has_value());
  // After the successful emptying the earlier entry is gone.
  EXPECT_EQ(matching("kept"), 0u);
}

}  // namespace
}  // namespace vellumar
