#include "services/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "support/error_text.hpp"
#include "support/owned_fd.hpp"

namespace vellumar {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 100;
constexpr int kMaxLinkHops = 40;
constexpr std::string_view kTemporaryPrefix = ".vellumar-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryHexDigits = 16;

fs::path folder_of(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// A hidden name that no listing of ".json" files picks up, different on every call.
std::string temporary_name() {
  thread_local std::mt19937_64 random(std::random_device{}());
  char digits[kTemporaryHexDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
  return std::string(kTemporaryPrefix) + digits + std::string(kTemporarySuffix);
}

bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Where a write of `target` lands: `target` itself, or, when it is a symbolic link, the file at
// the end of its links, so that the links stay and the file they lead to gets the new bytes.
Result<fs::path> write_destination(const fs::path& target) {
  fs::path destination = target;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    // A path that cannot be examined is written as it is, and the write reports the reason.
    std::error_code unexamined;
    if (!fs::is_symlink(fs::symlink_status(destination, unexamined))) return destination;
    std::error_code error;
    const fs::path link = fs::read_symlink(destination, error);
    if (error) return fail("reading its symbolic link: " + error.message());
    destination = link.is_absolute() ? link : folder_of(destination) / link;
  }
  return fail("too many levels of symbolic links");
}

// The permission bits to carry over from the file being replaced; none when there is no file.
Result<std::optional<mode_t>> mode_to_keep(const fs::path& target) {
  struct ::stat status {};
  if (::stat(target.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return fail(errno_text("examining it"));
  }
  if (S_ISDIR(status.st_mode)) return fail("it is a directory");
  return status.st_mode & 07777;
}

Result<void> sync_folder(const fs::path& folder) {
  const OwnedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fail(errno_text("opening its folder to sync it"));
  if (::fsync(fd.get()) != 0) return fail(errno_text("syncing its folder"));
  return {};
}

// Refuses to replace `destination` when it is read-only or no longer has the `expected` version.
Result<void> check_replaceable(const fs::path& destination,
                               const std::optional<platform::FileVersion>& expected) {
  const auto status = platform::examine(destination);
  if (!status) {
    const auto error = status.error();
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
      return {};
    return fail("examining it: " + error.message());
  }
  if (status->is_read_only) return fail(std::string(kReadOnly));
  if (expected && status->version != *expected) return fail(std::string(kChangedElsewhere));
  return {};
}

}  // namespace

// A new file beside the target. It is removed again unless it was moved onto the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path folder) : folder_(std::move(folder)) {}
  ~TemporaryFile() {
    fd_.reset();
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Created like any new file (0666 less the umask), so it needs no chmod of its own.
  Result<void> create() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      fs::path candidate = folder_ / temporary_name();
      fd_.reset(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd_) {
        path_ = std::move(candidate);
        return {};
      }
      if (errno != EEXIST) break;
    }
    return fail(errno_text("creating a temporary file beside it"));
  }

  Result<void> set_mode(mode_t mode) {
    if (::fchmod(fd_.get(), mode) != 0)
      return fail(errno_text("setting the temporary file's mode"));
    return {};
  }

  Result<void> write_all(std::string_view contents) {
    while (!contents.empty()) {
      const ssize_t written = ::write(fd_.get(), contents.data(), contents.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return fail(errno_text("writing the temporary file"));
      contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  // Appends everything written to this file so far to `other`.
  Result<void> copy_to(TemporaryFile& other) {
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
      const ssize_t count = ::pread(fd_.get(), buffer, sizeof buffer, offset);
      if (count == 0) return {};
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return fail(errno_text("reading the temporary file"));
      if (auto done = other.write_all({buffer, static_cast<std::size_t>(count)}); !done)
        return done;
      offset += count;
    }
  }

  Result<void> sync() {
    if (::fsync(fd_.get()) != 0) return fail(errno_text("syncing the temporary file"));
    return {};
  }

  // What the file is once in place; it is closed then.
  Result<platform::PathStatus> examine_and_close() {
    const auto status = platform::examine_open(fd_.get());
    if (!status) return fail("examining the file written: " + status.error().message());
    if (::close(fd_.release()) != 0) return fail(errno_text("closing the file written"));
    return *status;
  }

  Result<void> move_to(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return fail(errno_text("moving the temporary file onto it"));
    }
    path_.clear();
    return {};
  }

 private:
  fs::path folder_;
  fs::path path_;
  OwnedFd fd_;
};

namespace {

// The temporary file that will replace `destination`, created with the mode it is to keep.
Result<std::unique_ptr<TemporaryFile>> start_replacing(const fs::path& destination) {
  const auto mode = mode_to_keep(destination);
  if (!mode) return fail(mode.error());
  auto temporary = std::make_unique<TemporaryFile>(folder_of(destination));
  if (auto done = temporary->create(); !done) return fail(done.error());
  if (*mode) {
    if (auto done = temporary->set_mode(**mode); !done) return fail(done.error());
  }
  return temporary;
}

std::unexpected<std::string> cannot_write(const fs::path& target, const std::string& reason) {
  return fail("cannot write " + in_quotes(target.string()) + ": " + reason);
}

}  // namespace

bool is_temporary_file_name(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  return name.size() == kTemporaryHexDigits && std::ranges::all_of(name, is_lower_hex);
}

Result<AtomicFileWrite> AtomicFileWrite::begin(const fs::path& target,
                                               std::optional<platform::FileVersion> expected) {
  const auto destination = write_destination(target);
  if (!destination) return cannot_write(target, destination.error());
  if (auto done = check_replaceable(*destination, expected); !done)
    return cannot_write(target, done.error());
  auto temporary = start_replacing(*destination);
  if (!temporary) return cannot_write(target, temporary.error());
  return AtomicFileWrite(target, *destination, std::move(*temporary), expected);
}

AtomicFileWrite::AtomicFileWrite(fs::path target, fs::path destination,
                                 std::unique_ptr<TemporaryFile> temporary,
                                 std::optional<platform::FileVersion> expected)
    : target_(std::move(target)),
      destination_(std::move(destination)),
      temporary_(std::move(temporary)),
      expected_(expected) {}

AtomicFileWrite::AtomicFileWrite(AtomicFileWrite&&) noexcept = default;
AtomicFileWrite& AtomicFileWrite::operator=(AtomicFileWrite&&) noexcept = default;
AtomicFileWrite::~AtomicFileWrite() = default;

Result<void> AtomicFileWrite::append(std::string_view bytes) {
  if (!temporary_) return cannot_write(target_, "the write is finished");
  const auto written = temporary_->write_all(bytes);
  if (!written) return cannot_write(target_, written.error());
  return {};
}

Result<platform::PathStatus> AtomicFileWrite::commit() {
  if (!temporary_) return cannot_write(target_, "the write is finished");
  auto written = put_in_place(std::move(temporary_));
  if (!written) return cannot_write(target_, written.error());
  return written;
}

Result<platform::PathStatus> AtomicFileWrite::put_in_place(
    std::unique_ptr<TemporaryFile> temporary) {
  // A symbolic link put at the target since the write began leads elsewhere: the text goes
  // beside the file it leads to now, so that the link stays.
  const auto destination = write_destination(target_);
  if (!destination) return fail(destination.error());
  if (*destination != destination_) {
    auto moved = start_replacing(*destination);
    if (!moved) return fail(moved.error());
    if (auto done = temporary->copy_to(**moved); !done) return fail(done.error());
    temporary = std::move(*moved);
    destination_ = *destination;
  }
  if (auto done = temporary->sync(); !done) return fail(done.error());
  if (auto done = check_replaceable(destination_, expected_); !done) return fail(done.error());
  if (auto done = temporary->move_to(destination_); !done) return fail(done.error());
  const auto status = temporary->examine_and_close();
  if (!status) return status;
  if (auto done = sync_folder(folder_of(destination_)); !done) return fail(done.error());
  return status;
}

Result<platform::PathStatus> write_file_atomically(const fs::path& target,
                                                   std::string_view contents,
                                                   std::optional<platform::FileVersion> expected) {
  auto write = AtomicFileWrite::begin(target, expected);
  if (!write) return fail(write.error());
  if (auto done = write->append(contents); !done) return fail(done.error());
  return write->commit();
}

}  // namespace vellumar
