#include "services/settings_store.hpp"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "services/atomic_file.hpp"
#include "support/bounded_json.hpp"
#include "support/log.hpp"

namespace vellumar {

namespace fs = std::filesystem;
using nlohmann::json;

struct SettingsStore::Store {
  std::string file_name;
  json values;
  // When the timed write is due; empty when none is scheduled.
  std::optional<Clock::time_point> due;
  // Changes that no write has put on disk yet.
  bool unsaved = false;
  // The file holds text that is not a store: it is copied aside before the first write over it.
  bool needs_backup = false;
};

namespace {

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string unknown_handle(int handle) {
  return "no settings store with handle " + std::to_string(handle);
}

// The values in `file`; nothing when the file is there but holds no readable JSON object.
std::optional<json> read_store_file(const fs::path& file) {
  std::error_code error;
  if (!fs::exists(file, error)) return json::object();
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto parsed = parse_bounded_json(text);
  if (in.bad() || !parsed || !parsed->is_object()) {
    log::error("settings file " + file.string() + " is not a readable JSON object; starting empty");
    return std::nullopt;
  }
  return std::move(*parsed);
}

// "<file>.bak" for the first copy, then "<file>.2.bak", "<file>.3.bak" and so on.
fs::path backup_name(const fs::path& file, int copy) {
  const std::string suffix = copy == 1 ? ".bak" : "." + std::to_string(copy) + ".bak";
  return file.string() + suffix;
}

// Copies `file` to the first backup name not taken; an earlier backup is never replaced.
Result<void> back_up(const fs::path& file) {
  for (int copy = 1;; ++copy) {
    std::error_code error;
    const fs::path backup = backup_name(file, copy);
    if (fs::copy_file(file, backup, fs::copy_options::none, error)) {
      log::error("kept the unreadable settings file as " + backup.string());
      return {};
    }
    // Gone since it was read: there is nothing left to keep.
    if (error == std::errc::no_such_file_or_directory) return {};
    if (error != std::errc::file_exists) {
      return fail("could not keep a copy of the unreadable settings file " + file.string() + ": " +
                  error.message());
    }
  }
}

Result<void> write_store_file(const fs::path& file, const std::string& text) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) {
    return fail("could not create folder " + file.parent_path().string() + ": " + error.message());
  }
  auto written = write_file_atomically(file, text);
  if (!written)
    return fail("could not write settings file " + file.string() + ": " + written.error());
  return {};
}

}  // namespace

SettingsStore::SettingsStore(fs::path directory, std::chrono::milliseconds write_delay)
    : directory_(std::move(directory)),
      write_delay_(write_delay),
      writer_(&SettingsStore::run_writer, this) {}

SettingsStore::~SettingsStore() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();

  std::lock_guard write_lock(write_mutex_);
  std::unique_lock lock(mutex_);
  for (auto& [handle, store] : stores_) {
    if (!store->unsaved) continue;
    if (auto written = write_store(*store, lock); !written) log::error(written.error());
  }
}

Result<int> SettingsStore::load(std::string_view file_name) {
  if (!is_plain_file_name(file_name)) {
    return fail("not a plain file name: \"" + std::string(file_name) + "\"");
  }
  std::lock_guard lock(mutex_);
  for (const auto& [handle, store] : stores_) {
    if (store->file_name == file_name) return handle;
  }
  const int handle = static_cast<int>(stores_.size()) + 1;
  auto store = std::make_unique<Store>();
  store->file_name = file_name;
  auto values = read_store_file(directory_ / store->file_name);
  store->needs_backup = !values;
  store->values = std::move(values).value_or(json::object());
  stores_.emplace(handle, std::move(store));
  return handle;
}

Result<std::optional<json>> SettingsStore::get(int handle, std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Store* store = find_store(handle);
  if (store == nullptr) return fail(unknown_handle(handle));
  auto found = store->values.find(std::string(key));
  if (found == store->values.end()) return std::optional<json>();
  return std::optional<json>(*found);
}

Result<void> SettingsStore::set(int handle, const std::string& key, json value) {
  {
    std::lock_guard lock(mutex_);
    Store* store = find_store(handle);
    if (store == nullptr) return fail(unknown_handle(handle));
    store->values[key] = std::move(value);
    store->unsaved = true;
    store->due = Clock::now() + write_delay_;
  }
  changed_.notify_all();
  return {};
}

Result<void> SettingsStore::save(int handle) {
  std::lock_guard write_lock(write_mutex_);
  std::unique_lock lock(mutex_);
  Store* store = find_store(handle);
  if (store == nullptr) return fail(unknown_handle(handle));
  return write_store(*store, lock);
}

SettingsStore::Store* SettingsStore::find_store(int handle) const {
  auto found = stores_.find(handle);
  return found == stores_.end() ? nullptr : found->second.get();
}

std::optional<SettingsStore::Clock::time_point> SettingsStore::next_due_time() const {
  std::optional<Clock::time_point> next;
  for (const auto& [handle, store] : stores_) {
    if (store->due && (!next || *store->due < *next)) next = store->due;
  }
  return next;
}

void SettingsStore::run_writer() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto next = next_due_time();
    if (!next) {
      changed_.wait(lock);
    } else if (Clock::now() < *next) {
      changed_.wait_until(lock, *next);
    } else {
      lock.unlock();
      write_due_stores();
      lock.lock();
    }
  }
}

void SettingsStore::write_due_stores() {
  std::lock_guard write_lock(write_mutex_);
  std::unique_lock lock(mutex_);
  std::vector<Store*> due;
  const auto now = Clock::now();
  for (const auto& [handle, store] : stores_) {
    if (store->due && *store->due <= now) due.push_back(store.get());
  }
  for (Store* store : due) {
    if (auto written = write_store(*store, lock); !written) log::error(written.error());
  }
}

// Takes the snapshot under `lock` and writes it with the lock released. The caller holds
// `write_mutex_`, so snapshots reach the disk in the order they were taken.
Result<void> SettingsStore::write_store(Store& store, std::unique_lock<std::mutex>& lock) {
  const std::string text = store.values.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  const fs::path file = directory_ / store.file_name;
  const bool needs_backup = std::exchange(store.needs_backup, false);
  store.due.reset();
  store.unsaved = false;
  lock.unlock();
  const auto backed_up = needs_backup ? back_up(file) : Result<void>();
  const auto written = backed_up ? write_store_file(file, text) : backed_up;
  lock.lock();
  if (!backed_up) store.needs_backup = true;
  if (!written) store.unsaved = true;
  return written;
}

}  // namespace vellumar
