/*
 * POSIX implementations of the file-system queries. stat data becomes a PathStatus with a
 * millisecond modification time and a version stamp (size, nanosecond mtime and ctime, inode,
 * device), so a later look can tell whether the file changed. Failures come back as errno in the
 * generic category.
 */
#include "platform/file_system.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vellumar::platform {

namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

std::int64_t nanoseconds(const struct ::timespec& time) {
  // Example: tv_sec 2 and tv_nsec 500000000 give 2500000000 ns. status_of divides this by 1000000
  // to get 2500 ms.
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

bool no_one_may_write(const struct ::stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Read-only when nobody may write it (root could, but a file marked so is left alone) or when
// this process may not.
bool is_read_only(const struct ::stat& status, const std::filesystem::path& path) {
  if (no_one_may_write(status)) return true;
  // AT_EACCESS checks with the effective ids. Only EACCES counts as read-only; any other failure
  // leaves the path writable.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

PathStatus status_of(const struct ::stat& status, bool read_only) {
  return PathStatus{.mtime_ms = nanoseconds(status.st_mtim) / 1'000'000,
                    .size = static_cast<std::uint64_t>(status.st_size),
                    .is_file = S_ISREG(status.st_mode),
                    .is_directory = S_ISDIR(status.st_mode),
                    .is_read_only = read_only,
                    .version = {.size = static_cast<std::uint64_t>(status.st_size),
                                .mtime_ns = nanoseconds(status.st_mtim),
                                .ctime_ns = nanoseconds(status.st_ctim),
                                .inode = static_cast<std::uint64_t>(status.st_ino),
                                .device = static_cast<std::uint64_t>(status.st_dev)}};
}

}  // namespace

std::expected<PathStatus, std::error_code> examine(const std::filesystem::path& path) {
  struct ::stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::unexpected(last_error());
  return status_of(status, is_read_only(status, path));
}

std::expected<PathStatus, std::error_code> examine_open(int fd) {
  struct ::stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(last_error());
  // A descriptor has no path for faccessat, so only the mode bits decide.
  return status_of(status, no_one_may_write(status));
}

std::error_code move_without_replacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
  // RENAME_NOREPLACE makes the rename fail with EEXIST atomically instead of overwriting an
  // existing target.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  return last_error();
}

}  // namespace vellumar::platform
