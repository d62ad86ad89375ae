#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/version_codec.hpp"

struct sqlite3;

namespace vellumar {

// What the store failed at. `damaged`: the file is no usable store (corrupt, not a database, an
// unknown layout). `busy`: another connection holds a lock on it. `full`: the disk is full.
struct HistoryError {
  enum class Kind { failed, damaged, busy, full };
  std::string message;
  Kind kind = Kind::failed;
};

template <class T>
using HistoryResult = std::expected<T, HistoryError>;

struct VersionSummary {
  std::int64_t id = 0;
  std::int64_t saved_at_ms = 0;
  std::uint64_t size = 0;  // bytes of the space file's text
  std::uint64_t words_added = 0;
  std::uint64_t words_removed = 0;
  friend bool operator==(const VersionSummary&, const VersionSummary&) = default;
};

struct DeletedSpace {
  std::int64_t id = 0;
  std::string name;
  std::int64_t deleted_at_ms = 0;
  std::uint64_t size = 0;  // of its last text
  friend bool operator==(const DeletedSpace&, const DeletedSpace&) = default;
};

// Versions rebuild through at most this many frames: a whole one and the deltas on top of it.
inline constexpr int kMaxChainLength = 32;
inline constexpr std::uint64_t kDefaultHistorySizeCap = std::uint64_t{500} << 20;

// The earlier versions of every space and the spaces deleted, in one SQLite file (WAL). Each
// version is a zstd frame, whole or against the text of the version before it (see
// VersionCodec), so that any version is rebuilt from at most kMaxChainLength frames. A space is
// named by its file name; a live name belongs to one space at a time, a deleted space keeps its
// name beside others of the same name. Times are given by the caller, in milliseconds since
// 1970 UTC. One connection: use each instance from one thread at a time.
class HistoryStore {
 public:
  // Opens the store in `file`, creating it when missing. A file that is not this store, fails
  // SQLite's check or is locked by another connection is refused as damaged or busy; its
  // companions (-wal, -shm) must be regular files, never followed as links.
  static HistoryResult<HistoryStore> open(const std::filesystem::path& file,
                                          std::uint64_t size_cap = kDefaultHistorySizeCap);

  HistoryStore(HistoryStore&&) noexcept;
  HistoryStore& operator=(HistoryStore&&) noexcept;
  ~HistoryStore();

  // Records `text` as the newest version of the live space `name` (made when new), unless it is
  // the text of its newest version already; true when recorded.
  HistoryResult<bool> record(std::string_view name, std::string_view text, std::int64_t at_ms);
  // The versions of the live space `name`, newest first; none when it has no history.
  HistoryResult<std::vector<VersionSummary>> versions(std::string_view name);
  HistoryResult<std::string> version_text(std::int64_t id);

  // Carries the history of the live space `from` to `to`; a live space already called `to` is
  // taken as deleted at `at_ms`.
  HistoryResult<void> rename(std::string_view from, std::string_view to, std::int64_t at_ms);
  // Records the last text of the live space `name`, when known, and marks the space deleted.
  HistoryResult<void> mark_deleted(std::string_view name, std::optional<std::string_view> last_text,
                                   std::int64_t at_ms);
  // The deleted spaces that have a last text, the most recently deleted first.
  HistoryResult<std::vector<DeletedSpace>> deleted_spaces();
  // The last text of the deleted space `space_id`.
  HistoryResult<std::string> deleted_text(std::int64_t space_id);
  // Makes the deleted space `space_id` the live space `name` again, with its history; a live
  // space of that name is taken as deleted at `at_ms`.
  HistoryResult<void> restore_deleted(std::int64_t space_id, std::string_view name,
                                      std::int64_t at_ms);
  // Removes the deleted space `space_id` and all its versions.
  HistoryResult<void> forget(std::int64_t space_id);

  // Drops what the store no longer keeps at `now_ms` (see history_thinning.hpp), then the oldest
  // versions while the versions' data take more than the size cap. Every version left rebuilds.
  HistoryResult<void> thin(std::int64_t now_ms);
  // The bytes the versions' data take.
  HistoryResult<std::uint64_t> stored_bytes();

 private:
  struct Impl;
  explicit HistoryStore(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace vellumar
