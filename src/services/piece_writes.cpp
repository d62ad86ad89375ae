/*
 * Collects a file written in numbered pieces under an id the caller chooses: begin starts an
 * atomic write of the target and registers it, append adds the pieces in order, and commit puts
 * the file in place once the piece count matches. A registry guarded by mutex_ maps ids to shared
 * Write records, each with its own mutex; find hands out a shared_ptr, so a record outlives its
 * removal from the registry. A refused piece, any commit and an eviction each end the write for
 * good. The registry lock and a write's lock are never held at the same time.
 */
#include "services/piece_writes.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "services/atomic_file.hpp"
#include "support/error_text.hpp"
#include "support/utf8.hpp"

namespace vellumar::files {

namespace fs = std::filesystem;

struct PieceWrites::Write {
  std::mutex mutex;  // held while a piece is written or the file put in place
  fs::path target;
  std::optional<AtomicFileWrite> file;  // none once the write has ended
  std::uint64_t next_index = 0;
  std::uint64_t size = 0;
};

namespace {

std::unexpected<std::string> refused(const fs::path& target, const std::string& reason) {
  return fail("cannot write " + in_quotes(target.string()) + ": " + reason);
}

// Why `piece`, numbered `index`, cannot follow `written` bytes in `due` pieces in a file of at
// most `max_bytes`; none when it can.
std::optional<std::string> reason_to_refuse(std::uint64_t index, std::string_view piece,
                                            std::uint64_t due, std::uint64_t written,
                                            std::uint64_t max_bytes) {
  if (index != due) {
    return "piece " + std::to_string(index) + " came where piece " + std::to_string(due) +
           " was due";
  }
  // This cannot underflow: every accepted piece passed this check, so written never exceeds
  // max_bytes; with a cap of 10 and 7 bytes written, a 4-byte piece is refused.
  if (piece.size() > max_bytes - written) {
    return "larger than " + std::to_string(max_bytes) + " bytes";
  }
  // Each piece is checked on its own, so a multibyte character must not be split across two
  // pieces.
  if (!is_valid_utf8(piece)) return "not UTF-8 text";
  return std::nullopt;
}

}  // namespace

PieceWrites::PieceWrites(std::uint64_t max_write_bytes) : max_write_bytes_(max_write_bytes) {}
PieceWrites::~PieceWrites() = default;

Result<void> PieceWrites::begin(std::string_view id, const fs::path& target,
                                std::optional<platform::FileVersion> expected) {
  if (id.empty() || id.size() > kMaxIdLength) {
    return fail("a write's id must be 1 to " + std::to_string(kMaxIdLength) + " bytes long");
  }
  auto file = AtomicFileWrite::begin(target, expected);
  if (!file) return fail(file.error());
  auto write = std::make_shared<Write>();
  write->target = target;
  write->file.emplace(std::move(*file));
  std::shared_ptr<Write> abandoned;
  {
    std::lock_guard lock(mutex_);
    if (std::ranges::find(open_, id, &OpenWrite::first) != open_.end())
      return fail("a write named " + in_quotes(id) + " is already open");
    // At the limit the write begun earliest is evicted; its file is ended only after the registry
    // lock is released, under its own mutex, so an append already holding it then sees the write
    // as ended.
    if (open_.size() == kMaxOpenWrites) {
      abandoned = std::move(open_.front().second);
      open_.pop_front();
    }
    open_.emplace_back(std::string(id), std::move(write));
  }
  if (abandoned) {
    std::lock_guard lock(abandoned->mutex);
    abandoned->file.reset();
  }
  return {};
}

Result<std::shared_ptr<PieceWrites::Write>> PieceWrites::find(std::string_view id, bool take) {
  std::lock_guard lock(mutex_);
  const auto found = std::ranges::find(open_, id, &OpenWrite::first);
  if (found == open_.end()) return fail("no write named " + in_quotes(id) + " is open");
  // The shared copy keeps the record alive for the caller after take erases it from the registry.
  auto write = found->second;
  if (take) open_.erase(found);
  return write;
}

Result<void> PieceWrites::append(std::string_view id, std::uint64_t index, std::string_view piece) {
  const auto write = find(id, false);
  if (!write) return fail(write.error());
  Write& open = **write;
  std::unique_lock lock(open.mutex);
  if (!open.file) return refused(open.target, "the write has ended");
  const auto reason = reason_to_refuse(index, piece, open.next_index, open.size, max_write_bytes_);
  auto appended = reason ? refused(open.target, *reason) : open.file->append(piece);
  if (appended) {
    open.next_index += 1;
    open.size += piece.size();
    return {};
  }
  // A refused or failed piece ends the whole write; it is removed by pointer, not by id, so a
  // newer write that took the same id after an eviction stays open.
  open.file.reset();
  lock.unlock();
  forget(*write);
  return appended;
}

Result<CommittedWrite> PieceWrites::commit(std::string_view id, std::uint64_t pieces) {
  const auto write = find(id, true);
  if (!write) return fail(write.error());
  Write& open = **write;
  std::lock_guard lock(open.mutex);
  if (!open.file) return refused(open.target, "the write has ended");
  // The write is already out of the registry and its file is moved out here, so every refusal
  // below ends it for good.
  auto file = std::move(*open.file);
  open.file.reset();
  if (pieces == 0) return refused(open.target, "a write in pieces has at least one piece");
  if (pieces != open.next_index) {
    return refused(open.target, "the commit counts " + std::to_string(pieces) + " pieces, but " +
                                    std::to_string(open.next_index) + " arrived");
  }
  auto done = file.commit();
  if (!done) return fail(done.error());
  return CommittedWrite{.path = open.target, .status = *done};
}

void PieceWrites::forget(const std::shared_ptr<Write>& write) {
  std::lock_guard lock(mutex_);
  std::erase_if(open_, [&](const OpenWrite& open) { return open.second == write; });
}

void PieceWrites::abandon(std::string_view id) {
  const auto write = find(id, true);
  if (!write) return;
  std::lock_guard lock((*write)->mutex);
  (*write)->file.reset();
}

}  // namespace vellumar::files
