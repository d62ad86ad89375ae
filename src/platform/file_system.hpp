#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

namespace vellumar::platform {

// The file-system calls whose form differs from one system to the next.

// What tells one state of a file from a later one: its size, its modification and change times
// (nanoseconds since 1970 UTC) and its identity. No program can set a file's change time, so a
// file rewritten with its old size and modification time put back still differs from before.
struct FileVersion {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;

  bool operator==(const FileVersion&) const = default;
};

struct PathStatus {
  std::int64_t mtime_ms = 0;  // milliseconds since 1970 UTC
  std::uint64_t size = 0;
  bool is_file = false;
  bool is_directory = false;
  // Nobody may write it, or this process may not.
  bool is_read_only = false;
  FileVersion version;
};

// What is at `path`, following symbolic links.
std::expected<PathStatus, std::error_code> examine(const std::filesystem::path& path);

// What the open file descriptor `fd` refers to.
std::expected<PathStatus, std::error_code> examine_open(int fd);

// Moves `from` to `to` in one step; fails with std::errc::file_exists, replacing nothing, when
// something is at `to` already.
std::error_code move_without_replacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

}  // namespace vellumar::platform
