/*
 * Records every text a space file takes in a HistoryStore, doing all the store work as tasks on
 * one SerialWorker. The notification methods turn a path into a space name and post a task. The
 * query methods post too and then block, through answer, until their task has run, so they see
 * every change posted before them. ensure_open opens the store lazily on the worker. When the
 * store is damaged or busy, set_aside renames it and its SQLite companions to a name stamped with
 * the UTC time, and a new store is opened; handle does the same for damage found later. After each
 * recorded write, thin_if_due thins the store once kThinningIntervalMs has passed since the last
 * thinning.
 */
#include "services/space_history.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <system_error>
#include <type_traits>

#include "services/file_service.hpp"
#include "services/history_thinning.hpp"
#include "services/space_files.hpp"
#include "services/sqlite_file.hpp"
#include "support/log.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// Thinning after a record waits at least this long after the last.
constexpr std::int64_t kThinningIntervalMs = kMinuteMs;

std::int64_t system_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "20261218T013000Z"
std::string utc_stamp(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  // The stamp takes 16 characters plus the NUL for four-digit years, well within 32.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
  return stamp;
}

bool is_taken(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling symbolic link counts as taken.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// A free name for the store set aside, with room for its companions.
fs::path aside_name(const fs::path& store, std::int64_t now_ms) {
  // For example, a store at "store.db" set aside at 01:30:00 UTC on 18 December 2026 becomes
  // "store.db.broken-20261218T013000Z", then "...Z-2" and "...Z-3" while those are taken.
  const std::string base = store.string() + ".broken-" + utc_stamp(now_ms);
  fs::path name = base;
  // A name is free only when neither it nor the name with any companion suffix exists, so the
  // companions moved after the store never land on an existing file.
  const auto taken = [](const fs::path& candidate) {
    return std::ranges::any_of(kSqliteCompanionSuffixes,
                               [&](std::string_view suffix) {
                                 return is_taken(candidate.string() + std::string(suffix));
                               }) ||
           is_taken(candidate);
  };
  for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace

// The folder is normalised once so that space_name can compare normalised parents directly; an
// empty clock falls back to the system clock.
SpaceHistory::SpaceHistory(fs::path spaces_folder, fs::path store_file, std::uint64_t size_cap,
                           Clock clock)
    : spaces_folder_(spaces_folder.lexically_normal()),
      store_file_(std::move(store_file)),
      size_cap_(size_cap),
      clock_(clock ? std::move(clock) : Clock(system_now_ms)) {}

SpaceHistory::~SpaceHistory() = default;

void SpaceHistory::start() {
  worker_.post([this] {
    if (!ensure_open()) return;
    // last_thinned_ is set here, so the first record within kThinningIntervalMs of start does not
    // thin again.
    last_thinned_ = clock_();
    if (auto thinned = store_->thin(*last_thinned_); !thinned) handle(thinned.error());
  });
}

std::optional<std::string> SpaceHistory::space_name(const fs::path& file) const {
  const fs::path normal = file.lexically_normal();
  const std::string file_name = normal.filename().string();
  // The comparison is lexical, so a path that names the same folder another way, such as through a
  // link or as a relative path to an absolute folder, is not a space.
  if (normal.parent_path() != spaces_folder_ || !is_space_file_name(file_name)) return {};
  return name_of_space_file(file_name);
}

void SpaceHistory::text_written(const fs::path& file, std::string text) {
  if (auto name = space_name(file)) {
    worker_.post(
        [this, name = std::move(*name), text = std::move(text)] { record_text(name, text); });
  }
}

void SpaceHistory::file_written(const fs::path& file, const platform::FileVersion& version) {
  if (auto name = space_name(file)) {
    // The version is captured so that record_file can skip the read if a later write has changed
    // the file.
    worker_.post(
        [this, name = std::move(*name), file, version] { record_file(name, file, version); });
  }
}

void SpaceHistory::file_read(const fs::path& file, std::string text) {
  if (auto name = space_name(file)) {
    worker_.post([this, name = std::move(*name), text = std::move(text)] {
      if (!ensure_open()) return;
      // Unlike record_text, a read does not call thin_if_due.
      if (auto recorded = store_->record(name, text, clock_()); !recorded) {
        handle(recorded.error());
      }
    });
  }
}

void SpaceHistory::file_removed(const fs::path& file, std::optional<std::string> last_text) {
  if (auto name = space_name(file)) {
    worker_.post([this, name = std::move(*name), text = std::move(last_text)] {
      if (!ensure_open()) return;
      const std::optional<std::string_view> last =
          text ? std::optional<std::string_view>(*text) : std::nullopt;
      if (auto marked = store_->mark_deleted(name, last, clock_()); !marked) {
        handle(marked.error());
      }
    });
  }
}

void SpaceHistory::file_renamed(const fs::path& from, const fs::path& to) {
  auto old_name = space_name(from);
  auto new_name = space_name(to);
  if (old_name && new_name) {
    // file = to names the outer path, because an init-capture's initializer is looked up in the
    // enclosing scope and not among the other captures.
    worker_.post([this, from = std::move(*old_name), to = std::move(*new_name), file = to] {
      if (!ensure_open()) return;
      if (auto renamed = store_->rename(from, to, clock_()); !renamed)
        return handle(renamed.error());
      // A save just before the rename found its file gone; its text is here now.
      record_file(to, file);
    });
  } else if (old_name) {
    // Moved out of the spaces folder: the space is gone, its text is where it went.
    auto text = files::read_text_file(to);
    file_removed(from, text ? std::optional<std::string>(std::move(*text)) : std::nullopt);
  } else if (new_name) {
    // A file moved in from outside the folder is recorded like a new write, without a rename in
    // the history.
    worker_.post([this, name = std::move(*new_name), to] { record_file(name, to); });
  }
}

template <class T, class Ask>
Result<T> SpaceHistory::answer(Ask ask) {
  // The promise is shared with the task. If the task is destroyed without running, the promise is
  // destroyed unfulfilled and future.get throws, which becomes "the history is closing".
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  worker_.post([this, promise, ask = std::move(ask)]() mutable {
    if (!ensure_open()) {
      promise->set_value(fail("the history cannot be opened"));
      return;
    }
    promise->set_value(ask());
  });
  try {
    return future.get();
  } catch (const std::future_error&) {
    return fail("the history is closing");
  }
}

template <class T>
Result<T> SpaceHistory::checked(HistoryResult<T> result) {
  if (result) {
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(*result);
    }
  }
  handle(result.error());
  return fail(result.error().message);
}

Result<std::vector<VersionSummary>> SpaceHistory::versions(const fs::path& file) {
  auto name = space_name(file);
  if (!name) return fail(file.string() + " is no space file");
  return answer<std::vector<VersionSummary>>(
      [this, name = std::move(*name)] { return checked(store_->versions(name)); });
}

Result<std::string> SpaceHistory::version_text(std::int64_t id) {
  return answer<std::string>([this, id] { return checked(store_->version_text(id)); });
}

Result<std::vector<DeletedSpace>> SpaceHistory::deleted_spaces() {
  return answer<std::vector<DeletedSpace>>([this] { return checked(store_->deleted_spaces()); });
}

Result<platform::PathStatus> SpaceHistory::restore_deleted(std::int64_t id, const fs::path& file) {
  auto name = space_name(file);
  if (!name) return fail(file.string() + " is no space file");
  return answer<platform::PathStatus>(
      [this, id, file, name = std::move(*name)] { return restore_on_worker(id, name, file); });
}

Result<platform::PathStatus> SpaceHistory::restore_on_worker(std::int64_t id,
                                                             const std::string& name,
                                                             const fs::path& file) {
  auto text = checked(store_->deleted_text(id));
  if (!text) return fail(text.error());
  // The file is written before the history changes. If restoring or recording in the store then
  // fails, the error is only handled and the written file's status is still returned.
  auto written = files::write_new_file(file, *text);
  if (!written) return written;
  // The restore and the new version share one timestamp.
  const std::int64_t now = clock_();
  if (auto restored = store_->restore_deleted(id, name, now); !restored) {
    handle(restored.error());
  } else if (auto recorded = store_->record(name, *text, now); !recorded) {
    handle(recorded.error());
  }
  return written;
}

Result<void> SpaceHistory::forget_deleted(std::int64_t id) {
  return answer<void>([this, id] { return checked(store_->forget(id)); });
}

void SpaceHistory::wait_idle() {
  worker_.wait_idle();
}

bool SpaceHistory::ensure_open() {
  if (store_) return true;
  std::error_code error;
  fs::create_directories(store_file_.parent_path(), error);
  auto opened = HistoryStore::open(store_file_, size_cap_);
  // Only damaged or busy stores are set aside, and the open is retried once; other errors, and a
  // failed set_aside, leave the history closed until the next task tries again.
  if (!opened && (opened.error().kind == HistoryError::Kind::damaged ||
                  opened.error().kind == HistoryError::Kind::busy)) {
    log::warn(opened.error().message);
    if (set_aside()) opened = HistoryStore::open(store_file_, size_cap_);
  }
  if (!opened) {
    // Failures are logged once until an open succeeds, so each task does not log the same error
    // again.
    if (!open_failure_logged_) log::error(opened.error().message + "; spaces are not recorded");
    open_failure_logged_ = true;
    return false;
  }
  open_failure_logged_ = false;
  store_ = std::move(*opened);
  return true;
}

// Moves the store and its companions to a name of their own beside it, where they stay.
bool SpaceHistory::set_aside() {
  // The store is closed before its file is renamed.
  store_.reset();
  const fs::path aside = aside_name(store_file_, clock_());
  std::error_code error;
  fs::rename(store_file_, aside, error);
  // A missing store file is not an error, and its companions are still moved.
  if (error && error != std::errc::no_such_file_or_directory) {
    log::error("history: cannot move " + store_file_.string() + " aside: " + error.message());
    return false;
  }
  // A rollback journal left by another program goes along too: beside a new store, SQLite would
  // take it for that store's own and play it back into it.
  for (const auto suffix : kSqliteCompanionSuffixes) {
    const fs::path companion = store_file_.string() + std::string(suffix);
    if (!is_taken(companion)) continue;
    // error is reused, and a successful rename clears it.
    fs::rename(companion, aside.string() + std::string(suffix), error);
    if (error) {
      log::error("history: cannot move " + companion.string() + " aside: " + error.message());
      return false;
    }
  }
  log::warn("history: moved the store aside to " + aside.string() + " and started a new one");
  return true;
}

void SpaceHistory::handle(const HistoryError& error) {
  switch (error.kind) {
    case HistoryError::Kind::full:
      log::error(error.message + "; the disk is full, so this change is not recorded");
      break;
    case HistoryError::Kind::damaged:
      log::warn(error.message);
      // set_aside clears store_, so the next task's ensure_open starts a new store.
      set_aside();
      break;
    default:
      log::error(error.message);
  }
}

void SpaceHistory::record_file(const std::string& name, const fs::path& file,
                               std::optional<platform::FileVersion> version) {
  // The file is checked before and after the read, so a text that a later write put there in
  // between is not recorded for this version. With no version the check always passes.
  const auto still_written = [&] {
    const auto status = platform::examine(file);
    return !version || (status && status->version == *version);
  };
  if (!still_written()) return;
  auto text = files::read_text_file(file);
  if (!text) {
    log::error("history: not recording the space '" + name + "': " + text.error());
    return;
  }
  if (!still_written()) return;
  record_text(name, *text);
}

void SpaceHistory::record_text(const std::string& name, std::string_view text) {
  if (!ensure_open()) return;
  if (auto recorded = store_->record(name, text, clock_()); !recorded) {
    handle(recorded.error());
    return;
  }
  thin_if_due();
}

void SpaceHistory::thin_if_due() {
  const std::int64_t now = clock_();
  // For example, a record kThinningIntervalMs - 1 milliseconds after the last thinning skips it,
  // and one exactly kThinningIntervalMs after thins and restarts the interval.
  if (last_thinned_ && now - *last_thinned_ < kThinningIntervalMs) return;
  last_thinned_ = now;
  if (auto thinned = store_->thin(now); !thinned) handle(thinned.error());
}

}  // namespace vellumar
