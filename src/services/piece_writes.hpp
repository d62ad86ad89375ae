#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "support/result.hpp"

namespace vellumar::files {

// A write put in place: its file and what that file is now.
struct CommittedWrite {
  std::filesystem::path path;
  platform::PathStatus status;
};

// Text files written whole and atomically, as write_text_file does, but received in pieces: a
// write begins under an id the page chose, takes its pieces in order (each written to the
// temporary file as it arrives) and is put in place by `commit`, which names how many pieces
// were sent. The calls of one write are taken one at a time, in their order: a piece or a commit
// that comes before its turn is refused, so a commit puts in place every piece it counts, in
// order, or nothing. A refused call (an unknown id, a piece out of order, text that is not UTF-8,
// a file grown past its largest size, a failed write, a commit counting other pieces than
// arrived) ends its write and removes its temporary file. At most kMaxOpenWrites writes are
// open; beginning one more abandons the one that began first, so writes left behind by a page
// that went away do not pile up. Safe to call from several threads at once.
class PieceWrites {
 public:
  static constexpr std::size_t kMaxOpenWrites = 8;
  static constexpr std::size_t kMaxIdLength = 64;
  static constexpr std::uint64_t kMaxWriteBytes = std::uint64_t{256} * 1024 * 1024;

  explicit PieceWrites(std::uint64_t max_write_bytes = kMaxWriteBytes);
  ~PieceWrites();
  PieceWrites(const PieceWrites&) = delete;
  PieceWrites& operator=(const PieceWrites&) = delete;

  // `target` is an absolute path already checked against the scope; `expected`, when given, the
  // version of it that the write may replace (see AtomicFileWrite).
  Result<void> begin(std::string_view id, const std::filesystem::path& target,
                     std::optional<platform::FileVersion> expected = {});
  // `index` counts the pieces of the write from 0.
  Result<void> append(std::string_view id, std::uint64_t index, std::string_view piece);
  // Puts the file in place once all of its `pieces` (at least one) have been written.
  Result<CommittedWrite> commit(std::string_view id, std::uint64_t pieces);
  // Ends a write without touching its file; an id with no open write is left as it is.
  void abandon(std::string_view id);

 private:
  struct Write;
  using OpenWrite = std::pair<std::string, std::shared_ptr<Write>>;

  // The open write named `id`, taken out of the table when `take` is set.
  Result<std::shared_ptr<Write>> find(std::string_view id, bool take);
  // Takes `write` out of the table, if it is still there.
  void forget(const std::shared_ptr<Write>& write);

  const std::uint64_t max_write_bytes_;
  std::mutex mutex_;
  std::list<OpenWrite> open_;  // the oldest first
};

}  // namespace vellumar::files
