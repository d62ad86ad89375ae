#include "services/space_search.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "services/space_text.hpp"
#include "support/log.hpp"
#include "support/utf8.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSpaceSuffix = ".json";
constexpr std::size_t kSpacesPerTransaction = 500;

Result<FileStamp> stamp_of(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return fail("cannot examine " + file.string());
  }
  return FileStamp{static_cast<std::uint64_t>(status.st_size),
                   status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

// The stamp is taken before the text is read, so a file that changes in between is stamped
// older than its text and is read again at the next reconcile.
Result<IndexedSpace> read_space(const fs::path& file, std::string name) {
  auto stamp = stamp_of(file);
  if (!stamp) return std::unexpected(stamp.error());
  std::ifstream in(file, std::ios::binary);
  std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return fail("cannot read " + file.string());
  return IndexedSpace{std::move(name), *stamp, space_text(contents)};
}

// A name that is not UTF-8 cannot reach the pages, so it is no space to search.
bool is_space_file_name(std::string_view file_name) {
  return file_name.ends_with(kSpaceSuffix) && is_valid_utf8(file_name);
}

std::string name_of_space_file(std::string_view file_name) {
  return std::string(file_name.substr(0, file_name.size() - kSpaceSuffix.size()));
}

// The spaces in the folder with their stamps; none when the folder is missing.
Result<std::unordered_map<std::string, FileStamp>> list_spaces(const fs::path& folder) {
  std::unordered_map<std::string, FileStamp> spaces;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error == std::errc::no_such_file_or_directory) return spaces;
  if (error) return fail("cannot list " + folder.string() + ": " + error.message());
  for (const auto& entry : entries) {
    const std::string file_name = entry.path().filename().string();
    if (!is_space_file_name(file_name)) continue;
    if (auto stamp = stamp_of(entry.path())) spaces.emplace(name_of_space_file(file_name), *stamp);
  }
  return spaces;
}

void remove_index_files(const fs::path& index_file) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored_when_missing;
    fs::remove(index_file.string() + suffix, ignored_when_missing);
  }
}

// Opens the index file, or a new one in place of a file that is not a usable index.
IndexResult<SearchIndex> open_or_recreate(const fs::path& file) {
  auto index = SearchIndex::open(file);
  if (index || !index.error().damaged) return index;
  log::error(index.error().message + "; rebuilding the search index");
  remove_index_files(file);
  return SearchIndex::open(file);
}

}  // namespace

SpaceSearch::SpaceSearch(fs::path spaces_folder, fs::path index_file)
    : spaces_folder_(spaces_folder.lexically_normal()), index_file_(std::move(index_file)) {}

SpaceSearch::~SpaceSearch() = default;

void SpaceSearch::start() {
  worker_.post([this] { open_index(); });
  reconcile();
}

void SpaceSearch::reconcile() {
  if (reconcile_queued_.exchange(true)) return;
  worker_.post([this] {
    reconcile_queued_ = false;
    reconcile_now();
  });
}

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
      if (writer_) check(writer_->remove(name));
    });
  }
}

void SpaceSearch::file_renamed(const fs::path& from, const fs::path& to) {
  auto old_name = space_name(from);
  auto new_name = space_name(to);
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
  if (indexing_ || !opened_) answer.indexing = IndexProgress{indexed_, to_index_};
  std::lock_guard lock(reader_mutex_);
  if (!reader_) {
    if (opened_) return fail("the search index is not available");
    return answer;
  }
  auto hits = reader_->search(query, limit);
  if (hits) {
    answer.hits = std::move(*hits);
  } else if (hits.error().damaged) {
    log::error(hits.error().message + "; rebuilding the search index");
    request_rebuild();
    answer.indexing = IndexProgress{};
  } else {
    return fail(hits.error().message);
  }
  return answer;
}

void SpaceSearch::wait_idle() {
  worker_.wait_idle();
}

void SpaceSearch::open_index() {
  std::error_code error;
  fs::create_directories(index_file_.parent_path(), error);
  if (error)
    log::error("cannot create " + index_file_.parent_path().string() + ": " + error.message());
  auto writer = open_or_recreate(index_file_);
  auto reader = writer ? SearchIndex::open(index_file_) : std::unexpected(writer.error());
  if (reader) {
    writer_ = std::move(*writer);
    std::lock_guard lock(reader_mutex_);
    reader_ = std::move(*reader);
  } else {
    log::error(reader.error().message);
  }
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
    std::lock_guard lock(reader_mutex_);
    reader_.reset();
    writer_.reset();
    remove_index_files(index_file_);
  }
  open_index();
  reconcile_now();
}

void SpaceSearch::check(const IndexResult<void>& outcome) {
  if (outcome) return;
  log::error(outcome.error().message);
  if (outcome.error().damaged) request_rebuild();
}

void SpaceSearch::index_space(const std::string& name) {
  if (!writer_) return;
  auto space = read_space(spaces_folder_ / (name + std::string(kSpaceSuffix)), name);
  if (!space) {
    log::error("search index: skipping the space '" + name + "': " + space.error());
    check(writer_->remove(name));
    return;
  }
  check(writer_->put(*space));
}

void SpaceSearch::reconcile_now() {
  if (!writer_) return;
  const auto indexed = writer_->stamps();
  const auto present = list_spaces(spaces_folder_);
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
  for (std::size_t i = 0; i < changed.size() && !worker_.stopping(); ++i) {
    if (i > 0 && i % kSpacesPerTransaction == 0) {
      // Each commit makes the spaces indexed so far searchable.
      check(writer_->commit());
      indexed_ = i;
      check(writer_->begin());
    }
    index_space(changed[i]);
  }
  check(writer_->commit());
  indexed_ = changed.size();
  indexing_ = false;
}

}  // namespace vellumar
