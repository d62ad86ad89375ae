#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/file_system.hpp"
#include "support/result.hpp"

namespace vellumar {

class TemporaryFile;

// Why a write refused to replace its file, the end of its error text: the file is not as the
// writer last saw it, or it may not be written.
inline constexpr std::string_view kChangedElsewhere = "it was changed by another program";
inline constexpr std::string_view kReadOnly = "it is read-only";

// A replacement of a whole file, built up in a hidden temporary file beside it (a name starting
// with "." and not ending in ".json") and put in place by `commit`: the temporary file is synced,
// renamed over the target and the folder synced. A crash at any point leaves either the old or
// the new file, never a truncated one. A write that is not committed removes its temporary file
// when it goes. When the target is a symbolic link, the write goes to the file the link leads to
// (wherever that is) and the link stays; the link is followed again at `commit`, so a link put
// at the target meanwhile stays too. Errors name the target.
//
// A read-only file is never replaced (kReadOnly). A write given the `expected` version of its
// file replaces it only while it still has that version, compared at its beginning and again
// just before the temporary file is moved onto it (kChangedElsewhere); a missing file is
// written anew either way.
class AtomicFileWrite {
 public:
  static Result<AtomicFileWrite> begin(const std::filesystem::path& target,
                                       std::optional<platform::FileVersion> expected = {});
  AtomicFileWrite(AtomicFileWrite&&) noexcept;
  AtomicFileWrite& operator=(AtomicFileWrite&&) noexcept;
  ~AtomicFileWrite();

  Result<void> append(std::string_view bytes);
  // Puts the file in place and gives what it is now; the write is finished either way.
  Result<platform::PathStatus> commit();

 private:
  AtomicFileWrite(std::filesystem::path target, std::filesystem::path destination,
                  std::unique_ptr<TemporaryFile> temporary,
                  std::optional<platform::FileVersion> expected);

  Result<platform::PathStatus> put_in_place(std::unique_ptr<TemporaryFile> temporary);

  std::filesystem::path target_;
  std::filesystem::path destination_;
  std::unique_ptr<TemporaryFile> temporary_;
  std::optional<platform::FileVersion> expected_;
};

// Replaces `target` with `contents` through an AtomicFileWrite.
Result<platform::PathStatus> write_file_atomically(
    const std::filesystem::path& target, std::string_view contents,
    std::optional<platform::FileVersion> expected = {});

// True for the exact names of the temporary files that an AtomicFileWrite makes.
bool is_temporary_file_name(std::string_view name);

}  // namespace vellumar
