#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "services/result.hpp"

namespace vellumar {

class TemporaryFile;

// A replacement of a whole file, built up in a hidden temporary file beside it (a name starting
// with "." and not ending in ".json") and put in place by `commit`: the temporary file is synced,
// renamed over the target and the folder synced. A crash at any point leaves either the old or
// the new file, never a truncated one. A write that is not committed removes its temporary file
// when it goes. When the target is a symbolic link, the write goes to the file the link leads to
// (wherever that is) and the link stays. Errors name the target.
class AtomicFileWrite {
 public:
  static Result<AtomicFileWrite> begin(const std::filesystem::path& target);
  AtomicFileWrite(AtomicFileWrite&&) noexcept;
  AtomicFileWrite& operator=(AtomicFileWrite&&) noexcept;
  ~AtomicFileWrite();

  Result<void> append(std::string_view bytes);
  // Puts the file in place; the write is finished either way.
  Result<void> commit();

 private:
  AtomicFileWrite(std::filesystem::path target, std::filesystem::path destination,
                  std::unique_ptr<TemporaryFile> temporary);

  std::filesystem::path target_;
  std::filesystem::path destination_;
  std::unique_ptr<TemporaryFile> temporary_;
};

// Replaces `target` with `contents` through an AtomicFileWrite.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view contents);

// True for the exact names of the temporary files that an AtomicFileWrite makes.
bool is_temporary_file_name(std::string_view name);

}  // namespace vellumar
