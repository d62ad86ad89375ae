#include "services/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/file_system.hpp"
#include "services/file_service.hpp"
#include "services/settings_text.hpp"
#include "support/bounded_json.hpp"
#include "support/error_text.hpp"
#include "support/log.hpp"
#include "support/owned_fd.hpp"

namespace vellumar {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

SettingsFileRead unreadable(const fs::path& file, SettingsKeeping keeping,
                            const std::string& reason) {
  log::error("settings file " + in_quotes(file.string()) + " cannot be used (" + reason +
             "); starting with the default settings");
  return {.values = json::object(), .keeping = keeping};
}

bool is_link(const fs::path& file) {
  struct ::stat status {};
  return ::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The whole text of an open regular file; nothing when it holds more than `limit` bytes.
Result<std::optional<std::string>> read_at_most(int fd, std::size_t limit) {
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return std::optional(std::move(text));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail(errno_text("reading it"));
    text.append(buffer, static_cast<std::size_t>(count));
    if (text.size() > limit) return std::optional<std::string>();
  }
}

SettingsFileRead parse_settings(const fs::path& file, const std::string& text) {
  auto parsed = parse_bounded_json(text);
  if (!parsed || !parsed->is_object()) {
    return unreadable(file, SettingsKeeping::Copy, "not a readable JSON object");
  }
  if (settings_text(*parsed).size() > kMaxSettingsTextBytes) {
    return unreadable(file, SettingsKeeping::Copy, "more settings than the store holds");
  }
  return {.values = std::move(*parsed), .keeping = SettingsKeeping::None};
}

// Copies `file` to the first backup name not taken; an earlier backup is never replaced.
Result<void> copy_aside(const fs::path& file) {
  for (int copy = 1;; ++copy) {
    std::error_code error;
    const fs::path backup = files::backup_name(file, copy);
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

// Moves whatever is at `file` (a link itself, not what it leads to) to the first backup name not
// taken.
Result<void> move_aside(const fs::path& file) {
  for (int copy = 1;; ++copy) {
    const fs::path backup = files::backup_name(file, copy);
    const auto error = platform::move_without_replacing(file, backup);
    if (!error) {
      log::error("moved the unusable settings file aside as " + backup.string());
      return {};
    }
    if (error == std::errc::no_such_file_or_directory) return {};
    if (error != std::errc::file_exists) {
      return fail("could not move the unusable settings file " + file.string() +
                  " aside: " + error.message());
    }
  }
}

// Whether a write can replace what is at `file`: nothing, or a regular file, directly or at the
// end of its links.
bool can_write_over(const fs::path& file) {
  struct ::stat status {};
  if (::lstat(file.c_str(), &status) != 0) return errno == ENOENT || errno == ENOTDIR;
  return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

SettingsFileRead read_settings_file(const fs::path& file) {
  // Examined before it is opened, so that no device is ever opened.
  struct ::stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    if ((errno == ENOENT || errno == ENOTDIR) && !is_link(file)) return {};
    if (errno == ENOENT || errno == ELOOP) {
      return unreadable(file, SettingsKeeping::MoveAside, "a symbolic link that leads nowhere");
    }
    return unreadable(file, SettingsKeeping::Copy, errno_text("examining it"));
  }
  if (!S_ISREG(status.st_mode)) {
    return unreadable(file, SettingsKeeping::MoveAside, "not a regular file");
  }
  // Non-blocking: what is there now may no longer be what was examined.
  const OwnedFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return unreadable(file, SettingsKeeping::Copy, errno_text("opening it"));
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return unreadable(file, SettingsKeeping::MoveAside, "not a regular file");
  }
  if (static_cast<std::size_t>(status.st_size) > kMaxSettingsFileBytes) {
    return unreadable(file, SettingsKeeping::MoveAside, "larger than the settings file may be");
  }
  auto text = read_at_most(fd.get(), kMaxSettingsFileBytes);
  if (!text) return unreadable(file, SettingsKeeping::Copy, text.error());
  if (!*text) {
    return unreadable(file, SettingsKeeping::MoveAside, "larger than the settings file may be");
  }
  return parse_settings(file, **text);
}

Result<void> prepare_settings_file(const fs::path& file, SettingsKeeping keeping) {
  if (keeping == SettingsKeeping::MoveAside || !can_write_over(file)) return move_aside(file);
  if (keeping == SettingsKeeping::Copy) return copy_aside(file);
  return {};
}

}  // namespace vellumar
