#include "platform/file_system.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace vellumar::platform {

namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

std::int64_t modification_time_ms(const struct ::stat& status) {
  return std::int64_t{status.st_mtim.tv_sec} * 1000 + status.st_mtim.tv_nsec / 1'000'000;
}

}  // namespace

std::expected<PathStatus, std::error_code> examine(const std::filesystem::path& path) {
  struct ::stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::unexpected(last_error());
  return PathStatus{.mtime_ms = modification_time_ms(status),
                    .size = static_cast<std::uint64_t>(status.st_size),
                    .is_file = S_ISREG(status.st_mode),
                    .is_directory = S_ISDIR(status.st_mode)};
}

std::error_code move_without_replacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  return last_error();
}

}  // namespace vellumar::platform
