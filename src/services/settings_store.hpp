#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "support/result.hpp"

namespace vellumar {

// The most one setting's value may take as compact JSON; the whole file's limit is
// kMaxSettingsTextBytes. Both are thousands of times what the pages store.
inline constexpr std::size_t kMaxSettingValueBytes = 1024 * 1024;

// Key-value stores kept as JSON objects (two-space indent) in files of one folder.
// Each store writes its file by itself `write_delay` after the last change, and on `save`.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path directory,
                         std::chrono::milliseconds write_delay = std::chrono::milliseconds(100));
  // Writes every pending change before returning.
  ~SettingsStore();

  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A handle to the store in `file_name` (a plain file name); loading the same name again gives
  // the same handle. A missing or unreadable file gives an empty store, and is never waited on
  // (see read_settings_file); an unreadable one is kept as "<file_name>.bak" (or the first free
  // "<file_name>.<n>.bak") before the first write over it.
  Result<int> load(std::string_view file_name);
  Result<std::optional<nlohmann::json>> get(int handle, std::string_view key) const;
  // Refuses a value larger than kMaxSettingValueBytes, or one that would make the file larger
  // than kMaxSettingsTextBytes.
  Result<void> set(int handle, const std::string& key, nlohmann::json value);
  // Writes the file now, creating the folder when missing.
  Result<void> save(int handle);

 private:
  struct Store;
  using Clock = std::chrono::steady_clock;

  Store* find_store(int handle) const;
  std::optional<Clock::time_point> next_due_time() const;
  void run_writer();
  void write_due_stores();
  Result<void> write_store(Store& store, std::unique_lock<std::mutex>& lock);

  std::filesystem::path directory_;
  std::chrono::milliseconds write_delay_;
  // Guards the stores. Held only briefly: file writes happen outside it.
  mutable std::mutex mutex_;
  // Serialises file writes, so that a file never goes back to an older snapshot. Taken before
  // `mutex_`.
  std::mutex write_mutex_;
  std::condition_variable changed_;
  std::map<int, std::unique_ptr<Store>> stores_;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace vellumar
