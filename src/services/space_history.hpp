#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "services/history_store.hpp"
#include "services/serial_worker.hpp"
#include "support/result.hpp"

namespace vellumar {

// The history of every space: each text a space file is written with becomes a version in a
// HistoryStore, and a removed space stays there as a deleted space. All of it happens on a worker
// thread, so that a save never waits for it nor fails because of it; a read waits for what was
// asked before it. A store that is damaged or locked by another program is moved aside, never
// deleted, and a new one started.
class SpaceHistory {
 public:
  // Milliseconds since 1970 UTC.
  using Clock = std::function<std::int64_t()>;

  SpaceHistory(std::filesystem::path spaces_folder, std::filesystem::path store_file,
               std::uint64_t size_cap = kDefaultHistorySizeCap, Clock clock = {});
  ~SpaceHistory();
  SpaceHistory(const SpaceHistory&) = delete;
  SpaceHistory& operator=(const SpaceHistory&) = delete;

  // Opens the store and thins it.
  void start();

  // The name of the space whose file is `file`; none for a file that is no space file.
  std::optional<std::string> space_name(const std::filesystem::path& file) const;

  // What the file operations did; paths outside the spaces folder are not spaces. The worker reads
  // a written file itself; a removed file's last text is read by the caller before removing it.
  // The text a space file was just written with.
  void text_written(const std::filesystem::path& file, std::string text);
  // A space file just written whose text the caller does not hold: the worker reads it, as long
  // as it is still the `version` written (a later write records its own text).
  void file_written(const std::filesystem::path& file, const platform::FileVersion& version);
  // A space file's text as it was read, kept when it differs from the space's latest version.
  void file_read(const std::filesystem::path& file, std::string text);
  void file_removed(const std::filesystem::path& file, std::optional<std::string> last_text);
  void file_renamed(const std::filesystem::path& from, const std::filesystem::path& to);

  // The versions of the live space whose file is `file`, newest first.
  Result<std::vector<VersionSummary>> versions(const std::filesystem::path& file);
  Result<std::string> version_text(std::int64_t id);
  Result<std::vector<DeletedSpace>> deleted_spaces();
  // Writes the last text of the deleted space `id` to the space file `file`, which must not
  // exist, and gives the space its history back under its new name.
  Result<platform::PathStatus> restore_deleted(std::int64_t id, const std::filesystem::path& file);
  Result<void> forget_deleted(std::int64_t id);

  // Returns once everything asked so far is done.
  void wait_idle();

 private:
  template <class T, class Ask>
  Result<T> answer(Ask ask);
  template <class T>
  Result<T> checked(HistoryResult<T> result);

  bool ensure_open();
  bool set_aside();
  void handle(const HistoryError& error);
  void record_file(const std::string& name, const std::filesystem::path& file,
                   std::optional<platform::FileVersion> version = std::nullopt);
  void record_text(const std::string& name, std::string_view text);
  void thin_if_due();
  Result<platform::PathStatus> restore_on_worker(std::int64_t id, const std::string& name,
                                                 const std::filesystem::path& file);

  const std::filesystem::path spaces_folder_;
  const std::filesystem::path store_file_;
  const std::uint64_t size_cap_;
  const Clock clock_;
  std::optional<HistoryStore> store_;  // used on the worker only
  std::optional<std::int64_t> last_thinned_;
  bool open_failure_logged_ = false;
  SerialWorker worker_;  // last, so that it stops before anything its tasks use goes away
};

}  // namespace vellumar
