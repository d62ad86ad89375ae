#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/text_match.hpp"

struct sqlite3;

namespace vellumar {

// What the index failed at. `damaged`: the file is no usable index (corrupt, not a database,
// an unknown layout), which emptying it and indexing the space files again repairs. `busy`:
// another connection holds a lock on it for longer than a search waits.
struct IndexError {
  enum class Kind { failed, damaged, busy };
  std::string message;
  Kind kind = Kind::failed;

  bool damaged() const { return kind == Kind::damaged; }
  bool busy() const { return kind == Kind::busy; }
};

template <class T>
using IndexResult = std::expected<T, IndexError>;

// The size and modification time of a space file when it was indexed.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct IndexedSpace {
  std::string name;
  FileStamp stamp;
  std::string text;
};

struct SpaceHit {
  std::string name;
  std::int64_t mtime_ms = 0;
  std::size_t matches = 0;
  Snippet snippet;
};

struct SearchHits {
  std::vector<SpaceHit> spaces;  // most matches first, then newest, at most the limit
  std::size_t matching_spaces = 0;
};

// A full-text index of the spaces' text in one SQLite file, found by substring ignoring case.
// One connection: use each instance from one thread at a time.
class SearchIndex {
 public:
  // Opens the index in `file`, creating it when missing. The file and its companions (-wal,
  // -shm, -journal) must be regular files: a symbolic link or anything else there is refused,
  // never followed.
  static IndexResult<SearchIndex> open(const std::filesystem::path& file);
  // Opens the index in `file` emptied, whatever it held. It is emptied under SQLite's own
  // exclusive lock, so it fails as busy, changing nothing, while another connection has it open.
  static IndexResult<SearchIndex> open_emptied(const std::filesystem::path& file);

  IndexResult<void> begin();
  IndexResult<void> commit();

  IndexResult<void> put(const IndexedSpace& space);
  IndexResult<void> remove(std::string_view name);
  IndexResult<void> rename(std::string_view from, std::string_view to);
  IndexResult<std::unordered_map<std::string, FileStamp>> stamps();

  // The spaces whose text holds `query` taken literally; none for a blank query.
  IndexResult<SearchHits> search(std::string_view query, std::size_t limit);

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  explicit SearchIndex(sqlite3* db) : db_(db) {}

  static IndexResult<SearchIndex> connect(const std::filesystem::path& file);
  IndexResult<void> prepare_layout();
  IndexResult<void> empty();
  IndexResult<void> execute(const char* sql);

  std::unique_ptr<sqlite3, Close> db_;
};

}  // namespace vellumar
