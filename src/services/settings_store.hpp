#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/result.hpp"

namespace vellumar {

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
  // the same handle. A missing or unreadable file gives an empty store.
  Result<int> load(std::string_view file_name);
  Result<std::optional<nlohmann::json>> get(int handle, std::string_view key) const;
  Result<void> set(int handle, const std::string& key, nlohmann::json value);
  // Writes the file now, creating the folder when missing.
  Result<void> save(int handle);

 private:
  // Defined in settings_store.cpp.
  struct Store;
  // Implementation members are private to settings_store.cpp's author.
  std::filesystem::path directory_;
  std::chrono::milliseconds write_delay_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int, Store*> stores_;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace vellumar
