#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "services/result.hpp"

namespace vellumar::files {

// Text files written whole and atomically, as write_text_file does, but received in pieces: a
// write begins under an id the page chose, takes its pieces in order (each written to the
// temporary file as it arrives) and is put in place by `commit`. A piece that is refused (an
// unknown id, a piece out of order, text that is not UTF-8, a file grown past its largest size, a
// failed write) ends its write and removes its temporary file. At most kMaxOpenWrites writes
// are open; beginning one more abandons the one that began first, so writes left behind by a
// page that went away do not pile up. Safe to call from several threads at once.
class PieceWrites {
 public:
  static constexpr std::size_t kMaxOpenWrites = 8;
  static constexpr std::size_t kMaxIdLength = 64;
  static constexpr std::uint64_t kMaxWriteBytes = std::uint64_t{256} * 1024 * 1024;

  explicit PieceWrites(std::uint64_t max_write_bytes = kMaxWriteBytes);
  ~PieceWrites();
  PieceWrites(const PieceWrites&) = delete;
  PieceWrites& operator=(const PieceWrites&) = delete;

  // `target` is an absolute path already checked against the scope.
  Result<void> begin(std::string_view id, const std::filesystem::path& target);
  // `index` counts the pieces of the write from 0.
  Result<void> append(std::string_view id, std::uint64_t index, std::string_view piece);
  // The file put in place: its path.
  Result<std::filesystem::path> commit(std::string_view id);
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
