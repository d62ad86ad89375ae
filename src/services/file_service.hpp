#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"
#include "support/result.hpp"

namespace vellumar::files {

// File operations on absolute paths that the caller has already checked against the scope.
// Every function is safe to call from several threads at once.

struct DirEntry {
  std::string name;
  bool is_file = false;
  bool is_directory = false;
};

struct FileStatus {
  std::optional<std::int64_t> mtime_ms;  // milliseconds since 1970 UTC
  std::uint64_t size = 0;
  bool is_file = false;
  bool is_directory = false;
  platform::FileVersion version;
};

Result<bool> exists(const std::filesystem::path& path);
// Creates one directory whose parent exists.
Result<void> make_directory(const std::filesystem::path& path);
Result<std::vector<DirEntry>> read_directory(const std::filesystem::path& path);
Result<FileStatus> stat(const std::filesystem::path& path);
// The whole file; fails when it is not valid UTF-8.
Result<std::string> read_text_file(const std::filesystem::path& path);
// Replaces the whole file atomically, creating it when missing, and gives what it is now. With
// an `expected` version, a file that no longer has it is left as it is (see AtomicFileWrite).
Result<FileStatus> write_text_file(const std::filesystem::path& path, std::string_view contents,
                                   std::optional<platform::FileVersion> expected = {});
// What a file just written is, as `stat` tells it.
FileStatus status_of(const platform::PathStatus& status);
// Creates an empty file; fails when something is already there (nothing is truncated).
Result<void> create_file(const std::filesystem::path& path);
// Writes a new file; fails when something is already there (nothing is replaced). The file is
// there whole or not at all.
Result<platform::PathStatus> write_new_file(const std::filesystem::path& path,
                                            std::string_view contents);
// The names a copy of `file` is kept under: "<file>.bak" for the first, then "<file>.2.bak",
// "<file>.3.bak" and so on. They end in ".bak", so no listing takes them for what `file` is.
std::filesystem::path backup_name(const std::filesystem::path& file, int copy);
// Writes `contents` as a new file under the first backup name of `file` not taken and gives
// that name; an earlier backup is never replaced.
Result<std::filesystem::path> write_backup(const std::filesystem::path& file,
                                           std::string_view contents);
// Moves a file; fails when `to` already exists (nothing is replaced).
Result<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Deletes a file (not a directory).
Result<void> remove_file(const std::filesystem::path& path);

}  // namespace vellumar::files
