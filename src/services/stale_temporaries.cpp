#include "services/stale_temporaries.hpp"

#include <system_error>

#include "services/atomic_file.hpp"
#include "services/path_scope.hpp"
#include "support/log.hpp"

namespace vellumar {

namespace fs = std::filesystem;

namespace {

// Each folder is scanned at its top level only, with one cutoff computed by
// remove_stale_temporaries and shared by all the folders.
bool is_stale_temporary(const fs::directory_entry& entry, fs::file_time_type changed_before) {
  if (!is_temporary_file_name(entry.path().filename().native())) return false;
  std::error_code error;
  // The entry's own type: a link with such a name is not the writer's file.
  if (!entry.is_regular_file(error) || entry.is_symlink(error)) return false;
  const auto changed = entry.last_write_time(error);
  // If the time cannot be read, the file is kept.
  return !error && changed < changed_before;
}

void remove_stale_temporaries_in(const fs::path& folder, fs::file_time_type changed_before) {
  std::error_code error;
  // A missing folder, or a path that is not a folder, is skipped without a log.
  if (!fs::is_directory(folder, error)) return;
  // Iteration stops at the first error, which is logged once after the loop.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!is_stale_temporary(*entry, changed_before)) continue;
    std::error_code removal;
    if (fs::remove(entry->path(), removal)) {
      log::debug("removed the leftover temporary file " + entry->path().string());
    } else if (removal) {
      log::error("cannot remove the leftover temporary file " + entry->path().string() + ": " +
                 removal.message());
    }
  }
  if (error) log::error("cannot look for leftover temporary files in " + folder.string());
}

}  // namespace

std::vector<fs::path> folders_written(const fs::path& documents, const fs::path& app_data) {
  const fs::path product = documents / kProductFolder;
  return {product, product / "Spaces", product / "Exports", app_data};
}

void remove_stale_temporaries(const std::vector<fs::path>& folders, std::chrono::minutes min_age) {
  // With min_age of 60 minutes, files last written within the past hour are kept.
  const auto changed_before = fs::file_time_type::clock::now() - min_age;
  for (const auto& folder : folders) remove_stale_temporaries_in(folder, changed_before);
}

}  // namespace vellumar
