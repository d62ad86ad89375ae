/*
 * Keeps a search index of every space's text up to date on a serial worker, and answers searches
 * from other threads through a second handle on the same index file. Requests from start,
 * reconcile and the file_* notices are queued on worker_, which alone touches writer_; search
 * reads reader_ under reader_mutex_, and the atomics opened_, indexing_, indexed_ and to_index_
 * carry progress from the worker to searches. Until the index opens, a search reports progress
 * only; once an open has failed, it scans the space files instead. A damaged index, seen by a
 * search or a write, queues a rebuild that empties the file and indexes the folder again.
 */
#include "services/space_search.hpp"

#include <unordered_map>
#include <vector>

#include "services/space_files.hpp"
#include "services/space_scan.hpp"
#include "support/log.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// With 1200 changed spaces, reconcile_now commits when i reaches 500 and 1000 and once more at the
// end, so indexed_ reads 500, 1000 and then 1200.
constexpr std::size_t kSpacesPerTransaction = 500;

// Opens the index file; one that is damaged is emptied to be indexed anew, unless another
// program has it open.
IndexResult<SearchIndex> open_repairing(const fs::path& file) {
  auto index = SearchIndex::open(file);
  // Only damage leads to emptying; any other failure, such as another program holding the file, is
  // returned unchanged so the open is tried again later.
  if (index || !index.error().damaged()) return index;
  log::error(index.error().message + "; rebuilding the search index");
  return SearchIndex::open_emptied(file);
}

}  // namespace

// The folder is normalised here because space_name compares normalised parent paths with it, so
// "x/./Spaces" and "x/Spaces" are treated as the same folder.
SpaceSearch::SpaceSearch(fs::path spaces_folder, fs::path index_file)
    : spaces_folder_(spaces_folder.lexically_normal()), index_file_(std::move(index_file)) {}

SpaceSearch::~SpaceSearch() = default;

void SpaceSearch::start() {
  reconcile();
}

void SpaceSearch::reconcile() {
  // exchange returns the previous value: a reconcile already queued but not yet run will see the
  // folder as it is by then, so a second one adds nothing.
  if (reconcile_queued_.exchange(true)) return;
  worker_.post([this] {
    // Cleared as the task starts, so a change that arrives while this pass runs queues another
    // pass.
    reconcile_queued_ = false;
    // An index that could not be opened, busy or refused, is tried again each time.
    if (!writer_) open_index(Opening::repairing);
    reconcile_now();
  });
}

// Only a direct child of the spaces folder whose name passes is_space_file_name is a space; files
// in subfolders and other files give none.
std::optional<std::string> SpaceSearch::space_name(const fs::path& file) const {
  const fs::path normal = file.lexically_normal();
  const std::string file_name = normal.filename().string();
  if (normal.parent_path() != spaces_folder_ || !is_space_file_name(file_name)) return {};
  return name_of_space_file(file_name);
}

void SpaceSearch::file_written(const fs::path& file) {
  if (auto name = space_name(file)) {
    worker_.post([this, name = std::move(*name)] { index_space(name); });
  }
}

void SpaceSearch::file_removed(const fs::path& file) {
  if (auto name = space_name(file)) {
    worker_.post([this, name = std::move(*name)] {
      // While the index is closed the removal is dropped; the next reconcile finds the space gone
      // by comparing the index with the folder.
      if (writer_) check(writer_->remove(name));
    });
  }
}

void SpaceSearch::file_renamed(const fs::path& from, const fs::path& to) {
  auto old_name = space_name(from);
  auto new_name = space_name(to);
  // A rename inside the folder moves the entry; a move out counts as a removal, a move in as a
  // write, and a rename between two non-space paths does nothing.
  if (old_name && new_name) {
    worker_.post([this, from = std::move(*old_name), to = std::move(*new_name)] {
      if (writer_) check(writer_->rename(from, to));
    });
  } else if (old_name) {
    file_removed(from);
  } else if (new_name) {
    file_written(to);
  }
}

Result<SearchAnswer> SpaceSearch::search(std::string_view query, std::size_t limit) {
  SearchAnswer answer;
  // The progress is read from atomics that the worker may be updating, so it is only a snapshot.
  if (indexing_ || !opened_) answer.indexing = IndexProgress{indexed_, to_index_};
  std::unique_lock lock(reader_mutex_);
  if (!reader_) {
    // Before the first open finishes there is neither an index nor a failed open, so the answer
    // carries progress and no hits rather than a scan.
    if (!opened_) return answer;
    // Released before the scan, which reads every space file, so rebuild on the worker is not held
    // up.
    lock.unlock();
    return answered_without_index(std::move(answer), query, limit);
  }
  auto hits = reader_->search(query, limit);
  // The search itself runs under the lock because rebuild resets reader_ on the worker.
  lock.unlock();
  if (hits) {
    answer.hits = std::move(*hits);
  } else if (hits.error().damaged()) {
    log::error(hits.error().message + "; rebuilding the search index");
    request_rebuild();
    // An empty progress tells the caller the index is being rebuilt; this answer has no hits.
    answer.indexing = IndexProgress{};
  } else {
    log::error(hits.error().message + "; searching without the index");
    return answered_without_index(std::move(answer), query, limit);
  }
  return answer;
}

Result<SearchAnswer> SpaceSearch::answered_without_index(SearchAnswer answer,
                                                         std::string_view query,
                                                         std::size_t limit) const {
  auto hits = scan_spaces(spaces_folder_, query, limit);
  // A failed scan makes the whole search fail, progress included.
  if (!hits) return fail(hits.error());
  answer.hits = std::move(*hits);
  return answer;
}

void SpaceSearch::wait_idle() {
  worker_.wait_idle();
}

void SpaceSearch::open_index(Opening opening) {
  std::error_code error;
  fs::create_directories(index_file_.parent_path(), error);
  // A failure here is only logged; the open below then fails and reports its own error.
  if (error)
    log::error("cannot create " + index_file_.parent_path().string() + ": " + error.message());
  auto writer = opening == Opening::emptied ? SearchIndex::open_emptied(index_file_)
                                            : open_repairing(index_file_);
  // The reader is opened only after the writer succeeds. When either fails, writer_ stays empty,
  // so the next reconcile tries the open again.
  auto reader = writer ? SearchIndex::open(index_file_) : std::unexpected(writer.error());
  if (reader) {
    writer_ = std::move(*writer);
    std::lock_guard lock(reader_mutex_);
    reader_ = std::move(*reader);
  } else {
    log::error(reader.error().message);
  }
  // Set even after a failed open, so searches scan the files instead of waiting for an index.
  opened_ = true;
}

void SpaceSearch::request_rebuild() {
  if (rebuild_queued_.exchange(true)) return;
  worker_.post([this] {
    rebuild_queued_ = false;
    rebuild();
  });
}

void SpaceSearch::rebuild() {
  // Searches meanwhile answer as while the index is first built.
  opened_ = false;
  {
    // Both handles are dropped before the file is emptied and opened again.
    std::lock_guard lock(reader_mutex_);
    reader_.reset();
    writer_.reset();
  }
  open_index(Opening::emptied);
  reconcile_now();
}

void SpaceSearch::check(const IndexResult<void>& outcome) {
  if (outcome) return;
  log::error(outcome.error().message);
  // Any write that finds damage queues one rebuild; other failures are only logged.
  if (outcome.error().damaged()) request_rebuild();
}

void SpaceSearch::index_space(const std::string& name) {
  if (!writer_) return;
  auto read = read_space_text(spaces_folder_ / (name + std::string(kSpaceSuffix)));
  if (!read) {
    log::error("search index: skipping the space '" + name + "': " + read.error());
    // An unreadable space is taken out of the index so stale text no longer matches; with no stamp
    // left for it, the next reconcile tries it again.
    check(writer_->remove(name));
    return;
  }
  // Text too deeply nested is still indexed, as the raw file.
  if (read->text.nested_too_deep) {
    log::error("search index: the space '" + name +
               "' nests too deeply to be read as a document; indexed as plain text");
  }
  check(writer_->put({.name = name, .stamp = read->stamp, .text = std::move(read->text.text)}));
}

// Compares stamps by name. With indexed {a:1, b:2} and present {a:1, b:3, c:4}, b and c are
// changed and nothing is gone; a space missing from the folder is removed.
void SpaceSearch::reconcile_now() {
  if (!writer_) return;
  const auto indexed = writer_->stamps();
  const auto present = list_spaces(spaces_folder_);
  // A failure to read the stamps goes through check so damage triggers a rebuild; a failure to
  // list the folder is only logged.
  if (!indexed) return check(std::unexpected(indexed.error()));
  if (!present) return log::error("search index: " + present.error());

  std::vector<std::string> changed;
  for (const auto& [name, stamp] : *present) {
    const auto known = indexed->find(name);
    if (known == indexed->end() || known->second != stamp) changed.push_back(name);
  }
  std::vector<std::string> gone;
  for (const auto& [name, stamp] : *indexed) {
    if (!present->contains(name)) gone.push_back(name);
  }

  indexed_ = 0;
  to_index_ = changed.size();
  indexing_ = !changed.empty();
  if (auto begun = writer_->begin(); !begun) return check(begun);
  for (const auto& name : gone) check(writer_->remove(name));
  // When the worker is stopping, the loop ends early; the spaces left out still have stale stamps,
  // so a later reconcile indexes them.
  for (std::size_t i = 0; i < changed.size() && !worker_.stopping(); ++i) {
    if (i > 0 && i % kSpacesPerTransaction == 0) {
      // Each commit makes the spaces indexed so far searchable.
      check(writer_->commit());
      indexed_ = i;
      check(writer_->begin());
    }
    index_space(changed[i]);
  }
  // The last commit makes the remaining spaces searchable, including a batch smaller than
  // kSpacesPerTransaction.
  check(writer_->commit());
  indexed_ = changed.size();
  indexing_ = false;
}

}  // namespace vellumar
