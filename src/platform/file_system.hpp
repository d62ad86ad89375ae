#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

namespace vellumar::platform {

// The file-system calls whose form differs from one system to the next.

struct PathStatus {
  std::int64_t mtime_ms = 0;  // milliseconds since 1970 UTC
  std::uint64_t size = 0;
  bool is_file = false;
  bool is_directory = false;
};

// What is at `path`, following symbolic links.
std::expected<PathStatus, std::error_code> examine(const std::filesystem::path& path);

// Moves `from` to `to` in one step; fails with std::errc::file_exists, replacing nothing, when
// something is at `to` already.
std::error_code move_without_replacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

}  // namespace vellumar::platform
