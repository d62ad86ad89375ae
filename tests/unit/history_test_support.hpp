#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// Space texts for the history's tests and a look at the store file behind the store's back.
namespace vellumar::test_support {

// A space file whose one paragraph holds `words`.
inline std::string paragraph_doc(const std::string& words) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" +
         words + R"("}]}]})";
}

// `count` words drawn from a small vocabulary with numbers, the same for the same seed.
inline std::string prose(std::size_t count, unsigned seed) {
  static const char* const kWords[] = {"river",  "stone",  "quiet",   "lantern",
                                       "moss",   "harbor", "ember",   "violet",
                                       "meadow", "copper", "orchard", "glacier"};
  std::mt19937 random(seed);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kWords[random() % std::size(kWords)];
    text += std::to_string(random() % 1000);
  }
  return text;
}

// One query's integers, first column, from the store file through a connection of its own.
inline std::vector<std::int64_t> integers_in(const std::filesystem::path& store,
                                             const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::int64_t> values;
  if (sqlite3_open(store.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        values.push_back(sqlite3_column_int64(statement, 0));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return values;
}

// Runs `sql` on the store file through a connection of its own; true when it succeeded.
inline bool execute_in(const std::filesystem::path& store, const std::string& sql) {
  sqlite3* db = nullptr;
  bool done = sqlite3_open(store.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return done;
}

}  // namespace vellumar::test_support
