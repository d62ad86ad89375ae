/*
 * Keeps JSON key-value stores in memory, one for each file of a folder, and writes each back to
 * disk in the background some time after its last change, or at once on save. load reads a file
 * and hands out an int handle. set changes the values under mutex_, marks the store unsaved, moves
 * its due time forward and wakes the writer thread. The writer sleeps until the earliest due time,
 * and write_store then snapshots each store under mutex_ and writes it with that lock released.
 * Every writer takes write_mutex_ before mutex_, so writes happen one at a time in snapshot order,
 * and the destructor stops the writer and then writes whatever is still unsaved.
 */
#include "services/settings_store.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "services/atomic_file.hpp"
#include "services/settings_file.hpp"
#include "services/settings_text.hpp"
#include "support/error_text.hpp"
#include "support/log.hpp"

namespace vellumar {

namespace fs = std::filesystem;
using nlohmann::json;

// One loaded file: its name inside directory_, its values, and the writing state that set and
// write_store change under mutex_.
struct SettingsStore::Store {
  std::string file_name;
  json values;
  // When the timed write is due; empty when none is scheduled.
  std::optional<Clock::time_point> due;
  // Changes that no write has put on disk yet.
  bool unsaved = false;
  // What the file held when it could not be read, kept before the first write over it.
  SettingsKeeping keeping = SettingsKeeping::None;
};

namespace {

// Accepts only a single path component: it refuses an empty name, "." and "..", and any name with
// a '/' or a NUL byte. The explicit length of 2 matters because a plain "/\0" literal would stop
// at the NUL and search for '/' alone.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string unknown_handle(int handle) {
  return "no settings store with handle " + std::to_string(handle);
}

// Sets `key` to `value` in `values` unless the settings file would then grow past
// kMaxSettingsTextBytes.
Result<void> put_within_limit(json& values, const std::string& key, json value) {
  // The value is put in first and the whole file text is then measured, so each call serialises
  // every setting once.
  const auto found = values.find(key);
  std::optional<json> previous;
  if (found != values.end()) previous = std::move(*found);
  values[key] = std::move(value);
  if (settings_text(values).size() <= kMaxSettingsTextBytes) return {};
  // A refused change leaves the store exactly as it was: the old value goes back, or a key that
  // was new is erased. For example, a new 20-byte key on a store whose text is 10 bytes under the
  // limit is added, measured as too large, and then erased.
  if (previous) {
    values[key] = std::move(*previous);
  } else {
    values.erase(key);
  }
  return fail("cannot set " + in_quotes(key) + ": the settings would take more than " +
              std::to_string(kMaxSettingsTextBytes) + " bytes");
}

// Creating folders that already exist is not an error, so this runs on every write.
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

// writer_ is declared last in the class, so directory_, write_delay_, the mutexes, stores_ and
// stopping_ are all initialised before run_writer starts on its thread.
SettingsStore::SettingsStore(fs::path directory, std::chrono::milliseconds write_delay)
    : directory_(std::move(directory)),
      write_delay_(write_delay),
      writer_(&SettingsStore::run_writer, this) {}

SettingsStore::~SettingsStore() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under mutex_ so that the writer cannot check it and then start waiting
    // after the notify, which would leave the join below waiting for ever.
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();

  // The writer has been joined, so only this thread writes from here on; the locks are still taken
  // in the usual order because write_store needs a held unique_lock.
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
  // Handles are 1, 2, 3 and so on, in load order. No code here removes a store, so size() + 1 is
  // always an unused handle.
  const int handle = static_cast<int>(stores_.size()) + 1;
  auto store = std::make_unique<Store>();
  store->file_name = file_name;
  // The file is read while mutex_ is held. A file that cannot be read still gets a store, with
  // whatever values read_settings_file gives, and keeping records what must be set aside before
  // the first write.
  auto read = read_settings_file(directory_ / store->file_name);
  store->keeping = read.keeping;
  store->values = std::move(read.values);
  stores_.emplace(handle, std::move(store));
  return handle;
}

Result<std::optional<json>> SettingsStore::get(int handle, std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Store* store = find_store(handle);
  if (store == nullptr) return fail(unknown_handle(handle));
  auto found = store->values.find(std::string(key));
  // A missing key is an empty optional and not an error; only an unknown handle fails.
  if (found == store->values.end()) return std::optional<json>();
  return std::optional<json>(*found);
}

Result<void> SettingsStore::set(int handle, const std::string& key, json value) {
  // The size is measured before the lock is taken, so serialising a large value never holds up
  // other callers. For example, a value whose compact JSON takes 1024 * 1024 + 1 bytes is refused
  // here.
  if (const auto size = compact_json_size(value); size > kMaxSettingValueBytes) {
    return fail("cannot set " + in_quotes(key) + ": its value takes " + std::to_string(size) +
                " bytes, more than the " + std::to_string(kMaxSettingValueBytes) +
                " a setting may take");
  }
  {
    std::lock_guard lock(mutex_);
    Store* store = find_store(handle);
    if (store == nullptr) return fail(unknown_handle(handle));
    if (auto fits = put_within_limit(store->values, key, std::move(value)); !fits) return fits;
    store->unsaved = true;
    // Every set pushes the due time forward, so a burst of changes gives one write, write_delay_
    // after the last of them.
    store->due = Clock::now() + write_delay_;
  }
  // The writer is woken so that it works out the new earliest due time.
  changed_.notify_all();
  return {};
}

Result<void> SettingsStore::save(int handle) {
  std::lock_guard write_lock(write_mutex_);
  std::unique_lock lock(mutex_);
  Store* store = find_store(handle);
  if (store == nullptr) return fail(unknown_handle(handle));
  // The file is written even when nothing is unsaved.
  return write_store(*store, lock);
}

SettingsStore::Store* SettingsStore::find_store(int handle) const {
  auto found = stores_.find(handle);
  return found == stores_.end() ? nullptr : found->second.get();
}

// The caller must hold mutex_. Gives the earliest due time of all stores, or none when no store
// has a write scheduled.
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
      // Woken by set or by the destructor; a spurious wakeup only leads to the due time being
      // worked out again.
      changed_.wait(lock);
    } else if (Clock::now() < *next) {
      changed_.wait_until(lock, *next);
    } else {
      // mutex_ is released first because write_due_stores takes write_mutex_ before mutex_.
      // Waiting for write_mutex_ while holding mutex_ would reverse that order and could deadlock
      // with save.
      lock.unlock();
      write_due_stores();
      lock.lock();
    }
  }
}

void SettingsStore::write_due_stores() {
  std::lock_guard write_lock(write_mutex_);
  std::unique_lock lock(mutex_);
  // The due stores are gathered first because write_store releases mutex_, and a load in that gap
  // could change stores_ while it is being walked. The pointers stay valid because each Store sits
  // in its own unique_ptr and none is removed.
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
  const std::string text = settings_text(store.values);
  const fs::path file = directory_ / store.file_name;
  // Taking keeping, and clearing due and unsaved, before unlocking means that a set made during
  // the write schedules a new write instead of being lost.
  const SettingsKeeping keeping = std::exchange(store.keeping, SettingsKeeping::None);
  store.due.reset();
  store.unsaved = false;
  lock.unlock();
  // An unreadable file is set aside before it is written over. When that fails, its error is
  // returned and the file is not written.
  const auto prepared = prepare_settings_file(file, keeping);
  const auto written = prepared ? write_store_file(file, text) : prepared;
  lock.lock();
  // keeping is put back so that the next write tries again to set the old file aside.
  if (!prepared) store.keeping = keeping;
  // unsaved comes back but due does not, so a failed write is tried again only on the next set,
  // save or destruction.
  if (!written) store.unsaved = true;
  return written;
}

}  // namespace vellumar
