#include "services/file_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_system.hpp"
#include "services/atomic_file.hpp"
#include "support/error_text.hpp"
#include "support/owned_fd.hpp"
#include "support/utf8.hpp"

namespace vellumar::files {

namespace fs = std::filesystem;

namespace {

// Must run straight after the failing call, before anything else can change errno.
std::error_code last_error() {
  return {errno, std::generic_category()};
}

// Creates an empty file where nothing is yet.
std::error_code create_exclusively(const fs::path& path) {
  // O_CREAT with O_EXCL fails with EEXIST when anything is at the path, a symbolic link included,
  // so nothing there is ever truncated; the 0666 mode is narrowed by the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 || ::close(fd) != 0) return last_error();
  return {};
}

// Writes `contents` over the empty file just created at `path`, as long as no other program has
// changed it; a file that could not be written is removed again, unless another program has
// written it meanwhile.
Result<platform::PathStatus> fill_new_file(const fs::path& path, std::string_view contents) {
  // The version of the empty file is the condition for the atomic write: the write goes through
  // only while the file still has that version.
  const auto empty = platform::examine(path);
  if (!empty)
    return fail("cannot examine " + in_quotes(path.string()) + ": " + empty.error().message());
  auto written = write_file_atomically(path, contents, empty->version);
  if (!written) {
    const auto now = platform::examine(path);
    // The file is unlinked only while it still has the empty file's version; if it cannot be
    // examined or has another version, it is left in place.
    if (now && now->version == empty->version) ::unlink(path.c_str());
  }
  return written;
}

std::unexpected<std::string> failure(std::string_view action, const fs::path& path,
                                     std::error_code error) {
  // EEXIST reads as "already exists", the case that exclusive creation and `mkdir` report; every
  // other error keeps the system's message.
  const std::string reason = error == std::errc::file_exists ? "already exists" : error.message();
  return fail("cannot " + std::string(action) + " " + in_quotes(path.string()) + ": " + reason);
}

// The error_code overloads of is_regular_file and is_directory answer false instead of throwing,
// and both follow symbolic links, so a link to a file counts as a file.
DirEntry describe(const fs::directory_entry& entry) {
  std::error_code ignored;  // a dangling symbolic link is neither a file nor a directory
  return {.name = entry.path().filename().string(),
          .is_file = entry.is_regular_file(ignored),
          .is_directory = entry.is_directory(ignored)};
}

// Reads an open descriptor to its end; only regular files, so a FIFO or a device cannot block
// or flood the reader.
Result<std::string> read_regular_file(int fd, const fs::path& path) {
  struct ::stat status {};
  // The type is checked on the open descriptor, so it belongs to the file actually read and not to
  // whatever the path names by now.
  if (::fstat(fd, &status) != 0) return failure("read", path, last_error());
  // A directory gets the system's "is a directory" text through `failure`; any other non-regular
  // type, such as a FIFO or a device, gets its own message.
  if (S_ISDIR(status.st_mode)) {
    return failure("read", path, std::make_error_code(std::errc::is_a_directory));
  }
  if (!S_ISREG(status.st_mode)) {
    return fail("cannot read " + in_quotes(path.string()) + ": not a regular file");
  }
  std::string text;
  // st_size is only a hint for the reservation. The loop reads until `read` returns 0, so a file
  // that grows or shrinks meanwhile is still read whole.
  text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return text;
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      return failure("read", path, last_error());
    }
  }
}

}  // namespace

// Both "no such file" and "not a directory" (some parent is a file) mean absent; other errors,
// such as a denied permission, are failures and not `false`.
Result<bool> exists(const fs::path& path) {
  const auto status = platform::examine(path);
  if (status) return true;
  const auto error = status.error();
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    return false;
  }
  return failure("examine", path, error);
}

Result<void> make_directory(const fs::path& path) {
  // Mode 0777 is narrowed by the umask. The call fails when the parent is missing or when
  // something already exists at the path.
  if (::mkdir(path.c_str(), 0777) != 0) return failure("create the folder", path, last_error());
  return {};
}

Result<std::vector<DirEntry>> read_directory(const fs::path& path) {
  std::vector<DirEntry> entries;
  std::error_code error;
  // Errors from constructing or advancing the iterator stop the loop and discard the entries
  // gathered so far; the standard iterator never yields "." or "..".
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    // The pages can neither show nor name a file whose name is not UTF-8.
    if (!is_valid_utf8(entry->path().filename().native())) continue;
    entries.push_back(describe(*entry));
  }
  if (error) return failure("list", path, error);
  return entries;
}

FileStatus status_of(const platform::PathStatus& status) {
  return FileStatus{.mtime_ms = status.mtime_ms,
                    .size = status.size,
                    .is_file = status.is_file,
                    .is_directory = status.is_directory,
                    .version = status.version};
}

Result<FileStatus> stat(const fs::path& path) {
  const auto status = platform::examine(path);
  if (!status) return failure("examine", path, status.error());
  return status_of(*status);
}

Result<std::string> read_text_file(const fs::path& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; read_regular_file then
  // refuses the FIFO.
  const OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return failure("read", path, last_error());
  auto text = read_regular_file(fd.get(), path);
  // The UTF-8 check runs on the whole text after reading, so a file that is not UTF-8 costs a full
  // read before it is refused.
  if (text && !is_valid_utf8(*text)) {
    return fail("cannot read " + in_quotes(path.string()) + ": not UTF-8 text");
  }
  return text;
}

Result<FileStatus> write_text_file(const fs::path& path, std::string_view contents,
                                   std::optional<platform::FileVersion> expected) {
  if (!is_valid_utf8(contents))
    return fail("cannot write " + in_quotes(path.string()) + ": not UTF-8 text");
  // The text from write_file_atomically is passed on as it is, without a second prefix.
  const auto written = write_file_atomically(path, contents, expected);
  if (!written) return fail(written.error());
  return status_of(*written);
}

Result<void> create_file(const fs::path& path) {
  if (const auto error = create_exclusively(path)) return failure("create", path, error);
  return {};
}

Result<platform::PathStatus> write_new_file(const fs::path& path, std::string_view contents) {
  if (const auto error = create_exclusively(path)) return failure("create", path, error);
  // If the fill fails, fill_new_file removes the empty file again, unless its version has changed
  // in the meantime.
  return fill_new_file(path, contents);
}

fs::path backup_name(const fs::path& file, int copy) {
  // For example, copy 1 of "notes.txt" is "notes.txt.bak" and copy 3 is "notes.txt.3.bak".
  const std::string suffix = copy == 1 ? ".bak" : "." + std::to_string(copy) + ".bak";
  return file.string() + suffix;
}

Result<fs::path> write_backup(const fs::path& file, std::string_view contents) {
  // The loop has no upper bound: it moves to the next number only on EEXIST and stops at the first
  // free name or at any other error.
  for (int copy = 1;; ++copy) {
    const fs::path backup = backup_name(file, copy);
    const auto error = create_exclusively(backup);
    if (error == std::errc::file_exists) continue;
    if (error) return failure("create", backup, error);
    // When the fill fails, the empty backup is removed while unchanged and only the error is given
    // back, never the name.
    if (auto written = fill_new_file(backup, contents); !written) return fail(written.error());
    return backup;
  }
}

Result<void> rename_file(const fs::path& from, const fs::path& to) {
  // move_without_replacing refuses an existing `to` with EEXIST; that case is reported by naming
  // the destination.
  const auto error = platform::move_without_replacing(from, to);
  if (!error) return {};
  const std::string reason = error == std::errc::file_exists
                                 ? in_quotes(to.string()) + " already exists"
                                 : error.message();
  return fail("cannot rename " + in_quotes(from.string()) + " to " + in_quotes(to.string()) + ": " +
              reason);
}

Result<void> remove_file(const fs::path& path) {
  // unlink refuses a directory, so this removes only non-directories.
  if (::unlink(path.c_str()) != 0) return failure("remove", path, last_error());
  return {};
}

}  // namespace vellumar::files
