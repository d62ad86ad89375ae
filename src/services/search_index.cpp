#include "services/search_index.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <vector>

#include "services/sqlite_file.hpp"
#include "services/sqlite_statement.hpp"
#include "support/case_fold.hpp"
#include "support/utf8.hpp"

namespace vellumar {
namespace {

// 2: the trigrams of the text after a NUL character are indexed too.
constexpr int kSchemaVersion = 2;
constexpr int kBusyTimeoutMs = 2000;
// Longer queries are narrowed by their first trigrams; every candidate is checked anyway.
constexpr std::size_t kMaxTrigrams = 32;

// Pages large enough to hold a space's row whole, so that reading its text takes no chain of
// overflow pages.
constexpr const char* kPageSize = "PRAGMA page_size=65536";
// Enough cache for the name index and the newest full-text segments while spaces are added, and
// for the pages that queries read again and again.
constexpr const char* kCacheSize = "PRAGMA cache_size=-32768";
// Pages are read with system calls, never through a memory map: a mapped page faults (SIGBUS)
// once someone truncates the file, and the index is a cache that anyone may truncate or delete.
constexpr const char* kNoMemoryMap = "PRAGMA mmap_size=0";

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS spaces(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  folded TEXT NOT NULL,
  text TEXT NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS space_trigrams USING fts5(
  folded, content='spaces', content_rowid='id',
  tokenize='trigram case_sensitive 1', detail=none);
)sql";

IndexError::Kind kind_of(int code) {
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return IndexError::Kind::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return IndexError::Kind::busy;
    default:
      return IndexError::Kind::failed;
  }
}

IndexError error_of(sqlite3* db, std::string_view doing) {
  const int code = sqlite3_extended_errcode(db);
  return IndexError{std::string(doing) + ": " + sqlite3_errmsg(db), kind_of(code)};
}

// Refuses an index whose file or companions are something other than regular files.
IndexResult<void> check_regular_or_missing(const std::filesystem::path& file) {
  const auto irregular = find_irregular_database_file(file);
  if (!irregular) return {};
  if (irregular->error) {
    return std::unexpected(IndexError{"cannot examine " + irregular->path.string() + ": " +
                                      irregular->error.message()});
  }
  return std::unexpected(IndexError{"refused the search index: " + irregular->path.string() +
                                    " is not a regular file"});
}

using Statement = SqliteStatement;

IndexResult<void> run_to_end(sqlite3* db, Statement& statement, std::string_view doing) {
  if (!statement.ok() || statement.step() != SQLITE_DONE)
    return std::unexpected(error_of(db, doing));
  return {};
}

// The folded text as the trigram index takes it. Its tokenizer stops at the first NUL, so each NUL
// becomes a space: the trigrams around it then find rows that the check of every candidate drops,
// as queries leave out the trigrams that hold a NUL.
std::string trigram_text(std::string_view folded) {
  std::string text(folded);
  std::ranges::replace(text, '\0', ' ');
  return text;
}

// The text quoted as one FTS5 string, so that nothing in it is query syntax.
std::string fts_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// An FTS5 query for the rows holding every trigram of `folded`, which has three code points
// or more. The trigram index keeps no positions, so rows still need checking for the text.
std::string trigram_query(std::string_view folded) {
  std::set<std::string_view> trigrams;
  std::size_t start = 0;
  while (trigrams.size() < kMaxTrigrams) {
    const std::size_t end = byte_offset_of_code_point(folded.substr(start), 3);
    if (count_code_points(folded.substr(start, end)) < 3) break;
    // FTS5 reads its query only up to a NUL; the check of every candidate still finds it.
    if (folded.substr(start, end).find('\0') == std::string_view::npos) {
      trigrams.insert(folded.substr(start, end));
    }
    start += byte_offset_of_code_point(folded.substr(start), 1);
  }
  std::string query;
  for (const auto trigram : trigrams) {
    if (!query.empty()) query += " AND ";
    query += fts_string(trigram);
  }
  return query;
}

// The layout version written into the file; 0 for a new file.
IndexResult<std::int64_t> schema_version(sqlite3* db) {
  Statement version(db, "PRAGMA user_version");
  if (!version.ok() || version.step() != SQLITE_ROW) {
    return std::unexpected(error_of(db, "cannot read the search index"));
  }
  return version.integer(0);
}

struct Candidate {
  std::int64_t id;
  std::string name;
  std::int64_t mtime_ns;
  std::size_t matches;
};

bool candidate_ranks_before(const Candidate& a, const Candidate& b) {
  return ranks_before({a.matches, a.mtime_ns, a.name}, {b.matches, b.mtime_ns, b.name});
}

}  // namespace

void SearchIndex::Close::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

IndexResult<SearchIndex> SearchIndex::open(const std::filesystem::path& file) {
  auto index = connect(file);
  if (!index) return index;
  if (auto prepared = index->prepare_layout(); !prepared) return std::unexpected(prepared.error());
  return index;
}

IndexResult<SearchIndex> SearchIndex::open_emptied(const std::filesystem::path& file) {
  auto index = connect(file);
  if (!index) return index;
  if (auto emptied = index->empty(); !emptied) return std::unexpected(emptied.error());
  if (auto prepared = index->prepare_layout(); !prepared) return std::unexpected(prepared.error());
  return index;
}

IndexResult<SearchIndex> SearchIndex::connect(const std::filesystem::path& file) {
  if (auto checked = check_regular_or_missing(file); !checked) {
    return std::unexpected(checked.error());
  }
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(
      file.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
      nullptr);
  SearchIndex index(db);
  if (opened != SQLITE_OK) return std::unexpected(error_of(db, "cannot open the search index"));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return index;
}

IndexResult<void> SearchIndex::prepare_layout() {
  const auto found_version = schema_version(db_.get());
  if (!found_version) return std::unexpected(found_version.error());
  if (*found_version != 0 && *found_version != kSchemaVersion) {
    return std::unexpected(
        IndexError{"the search index has another layout", IndexError::Kind::damaged});
  }
  const std::string set_version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  for (const char* sql : {kPageSize, "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                          kCacheSize, kNoMemoryMap, kSchema, set_version.c_str()}) {
    if (auto done = execute(sql); !done) return done;
  }
  return {};
}

// SQLite's reset: the VACUUM takes the exclusive lock and writes an empty database in place of
// whatever the file held, corrupt or not.
IndexResult<void> SearchIndex::empty() {
  sqlite3* db = db_.get();
  sqlite3_db_config(db, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
  auto emptied = execute(kPageSize);
  if (emptied) emptied = execute("VACUUM");
  sqlite3_db_config(db, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
  return emptied;
}

IndexResult<void> SearchIndex::execute(const char* sql) {
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(error_of(db_.get(), "search index"));
  }
  return {};
}

IndexResult<void> SearchIndex::begin() {
  return execute("BEGIN IMMEDIATE");
}

IndexResult<void> SearchIndex::commit() {
  return execute("COMMIT");
}

IndexResult<void> SearchIndex::put(const IndexedSpace& space) {
  if (auto removed = remove(space.name); !removed) return removed;
  const std::string folded = fold_case(space.text);
  Statement insert(db_.get(),
                   "INSERT INTO spaces(name, size, mtime_ns, folded, text) VALUES(?, ?, ?, ?, ?)");
  insert.bind(1, space.name);
  insert.bind(2, static_cast<std::int64_t>(space.stamp.size));
  insert.bind(3, space.stamp.mtime_ns);
  insert.bind(4, folded);
  insert.bind(5, space.text);
  if (auto done = run_to_end(db_.get(), insert, "cannot index a space"); !done) return done;
  Statement index(db_.get(), "INSERT INTO space_trigrams(rowid, folded) VALUES(?, ?)");
  index.bind(1, sqlite3_last_insert_rowid(db_.get()));
  const std::string trigrams = trigram_text(folded);
  index.bind(2, trigrams);
  return run_to_end(db_.get(), index, "cannot index a space");
}

IndexResult<void> SearchIndex::remove(std::string_view name) {
  Statement find(db_.get(), "SELECT id, folded FROM spaces WHERE name = ?");
  find.bind(1, name);
  const int found = find.ok() ? find.step() : SQLITE_ERROR;
  if (found == SQLITE_DONE) return {};
  if (found != SQLITE_ROW) return std::unexpected(error_of(db_.get(), "cannot find a space"));
  const std::int64_t id = find.integer(0);
  // The index of an external-content table forgets a row only when given its old text.
  Statement forget(db_.get(),
                   "INSERT INTO space_trigrams(space_trigrams, rowid, folded) "
                   "VALUES('delete', ?, ?)");
  forget.bind(1, id);
  const std::string trigrams = trigram_text(find.text(1));
  forget.bind(2, trigrams);
  if (auto done = run_to_end(db_.get(), forget, "cannot remove a space"); !done) return done;
  Statement erase(db_.get(), "DELETE FROM spaces WHERE id = ?");
  erase.bind(1, id);
  return run_to_end(db_.get(), erase, "cannot remove a space");
}

IndexResult<void> SearchIndex::rename(std::string_view from, std::string_view to) {
  if (auto removed = remove(to); !removed) return removed;
  Statement update(db_.get(), "UPDATE spaces SET name = ? WHERE name = ?");
  update.bind(1, to);
  update.bind(2, from);
  return run_to_end(db_.get(), update, "cannot rename a space");
}

IndexResult<std::unordered_map<std::string, FileStamp>> SearchIndex::stamps() {
  Statement select(db_.get(), "SELECT name, size, mtime_ns FROM spaces");
  std::unordered_map<std::string, FileStamp> stamps;
  int step = select.ok() ? select.step() : SQLITE_ERROR;
  for (; step == SQLITE_ROW; step = select.step()) {
    stamps.emplace(select.text(0),
                   FileStamp{static_cast<std::uint64_t>(select.integer(1)), select.integer(2)});
  }
  if (step != SQLITE_DONE) return std::unexpected(error_of(db_.get(), "cannot list the index"));
  return stamps;
}

IndexResult<SearchHits> SearchIndex::search(std::string_view query, std::size_t limit) {
  if (is_blank(query)) return SearchHits{};
  const std::string needle = fold_case(to_valid_utf8(query));
  // Queries shorter than a trigram, or made of NULs, read every space.
  const std::string match = count_code_points(needle) >= 3 ? trigram_query(needle) : "";
  const bool narrowed = !match.empty();
  Statement select(db_.get(), narrowed
                                  ? "SELECT s.id, s.name, s.mtime_ns, s.folded FROM space_trigrams "
                                    "JOIN spaces s ON s.id = space_trigrams.rowid "
                                    "WHERE space_trigrams MATCH ?"
                                  : "SELECT id, name, mtime_ns, folded FROM spaces");
  if (narrowed) select.bind(1, match);

  std::vector<Candidate> found;
  int step = select.ok() ? select.step() : SQLITE_ERROR;
  for (; step == SQLITE_ROW; step = select.step()) {
    const std::size_t matches = count_matches(select.text(3), needle);
    if (matches > 0) {
      found.push_back({select.integer(0), std::string(select.text(1)), select.integer(2), matches});
    }
  }
  if (step != SQLITE_DONE) return std::unexpected(error_of(db_.get(), "cannot search the index"));

  SearchHits hits{.spaces = {}, .matching_spaces = found.size()};
  const auto shown = std::min(limit, found.size());
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(shown), found.end(),
                    candidate_ranks_before);
  Statement texts(db_.get(), "SELECT text, folded FROM spaces WHERE id = ?");
  for (std::size_t i = 0; i < shown; ++i) {
    texts.reset();
    texts.bind(1, found[i].id);
    if (texts.step() != SQLITE_ROW) {
      return std::unexpected(error_of(db_.get(), "cannot read a space's text"));
    }
    hits.spaces.push_back(
        {.name = std::move(found[i].name),
         .mtime_ms = found[i].mtime_ns / 1'000'000,
         .matches = found[i].matches,
         .snippet = snippet_around_first_match(texts.text(0), texts.text(1), needle)});
  }
  return hits;
}

}  // namespace vellumar
