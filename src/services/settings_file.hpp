#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "support/result.hpp"

namespace vellumar {

// The largest settings file that is read; a larger one is set aside unread.
inline constexpr std::size_t kMaxSettingsFileBytes = 16 * 1024 * 1024;

// What becomes of an unreadable settings file before the store first writes over it.
enum class SettingsKeeping {
  // Nothing to keep: the file is missing or was read.
  None,
  // A regular file whose text is not a store: a copy is kept beside it.
  Copy,
  // Anything else (a FIFO, a device, a folder, a link that leads to none of these or nowhere,
  // a file too large to read): it is moved aside as it is, so it is kept without being read.
  MoveAside,
};

struct SettingsFileRead {
  // The values; an empty object when the file is missing or unreadable.
  nlohmann::json values = nlohmann::json::object();
  SettingsKeeping keeping = SettingsKeeping::None;
};

// Reads the settings in `file` without ever blocking: only a regular file (directly or through
// symbolic links) of at most kMaxSettingsFileBytes holding a JSON object is read.
SettingsFileRead read_settings_file(const std::filesystem::path& file);

// Makes `file` safe to write over: keeps it as `keeping` says, and moves aside whatever is there
// that is not a regular file, even when it appeared after the file was read, so that a write
// never goes into a FIFO, a device or a place a dangling link names.
Result<void> prepare_settings_file(const std::filesystem::path& file, SettingsKeeping keeping);

}  // namespace vellumar
