#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/search_index.hpp"
#include "services/serial_worker.hpp"
#include "support/result.hpp"

namespace vellumar {

// How far the index is in bringing itself up to date with the spaces folder.
struct IndexProgress {
  std::size_t done = 0;
  std::size_t total = 0;
};

struct SearchAnswer {
  SearchHits hits;
  std::optional<IndexProgress> indexing;  // set while spaces are being indexed
};

// The search across the text of every space: a cache of the spaces' text (a SearchIndex file
// that can be deleted at any time) kept up to date on a worker thread, so that neither the
// window nor a save ever waits for it. It never changes a space file. While the index cannot be
// used (another program holds it locked, or it is refused), searches read the space files.
class SpaceSearch {
 public:
  SpaceSearch(std::filesystem::path spaces_folder, std::filesystem::path index_file);
  ~SpaceSearch();
  SpaceSearch(const SpaceSearch&) = delete;
  SpaceSearch& operator=(const SpaceSearch&) = delete;

  // Opens the index (rebuilding one that is damaged) and brings it up to date.
  void start();
  // Compares the index with the spaces folder by name, size and modification time, and
  // indexes what changed behind its back; opens the index first if it could not be opened.
  void reconcile();

  // What the file operations did; paths outside the spaces folder are not spaces.
  void file_written(const std::filesystem::path& file);
  void file_removed(const std::filesystem::path& file);
  void file_renamed(const std::filesystem::path& from, const std::filesystem::path& to);

  Result<SearchAnswer> search(std::string_view query, std::size_t limit);

  // Returns once everything asked of the index so far is done.
  void wait_idle();

 private:
  // How to treat what the index file holds: kept, unless it is damaged; or emptied.
  enum class Opening { repairing, emptied };

  std::optional<std::string> space_name(const std::filesystem::path& file) const;
  Result<SearchAnswer> answered_without_index(SearchAnswer answer, std::string_view query,
                                              std::size_t limit) const;
  void open_index(Opening opening);
  void rebuild();
  void request_rebuild();
  void reconcile_now();
  void index_space(const std::string& name);
  void check(const IndexResult<void>& outcome);

  const std::filesystem::path spaces_folder_;
  const std::filesystem::path index_file_;
  std::optional<SearchIndex> writer_;  // used on the worker only
  std::mutex reader_mutex_;
  std::optional<SearchIndex> reader_;
  std::atomic<bool> opened_ = false;
  std::atomic<bool> reconcile_queued_ = false;
  std::atomic<bool> rebuild_queued_ = false;
  std::atomic<bool> indexing_ = false;
  std::atomic<std::size_t> indexed_ = 0;
  std::atomic<std::size_t> to_index_ = 0;
  SerialWorker worker_;  // last, so that it stops before anything its tasks use goes away
};

}  // namespace vellumar
