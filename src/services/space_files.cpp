/*
 * Lists and reads the space files of one folder for the search. A file counts as a space when its
 * name ends in kSpaceSuffix and is valid UTF-8, and the space is named by the file name without
 * that suffix. Each space carries a FileStamp of its size and modification time in nanoseconds,
 * taken by stamp_of before any text is read.
 */
#include "services/space_files.hpp"

#include <fstream>
#include <iterator>

#include "platform/file_system.hpp"
#include "support/utf8.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

Result<FileStamp> stamp_of(const fs::path& file) {
  const auto status = platform::examine(file);
  // A failed examine and a path that is not a file both fail, so folders and other entries named
  // like spaces are skipped.
  if (!status || !status->is_file) return fail("cannot examine " + file.string());
  return FileStamp{status->size, status->version.mtime_ns};
}

}  // namespace

bool is_space_file_name(std::string_view file_name) {
  return file_name.ends_with(kSpaceSuffix) && is_valid_utf8(file_name);
}

std::string name_of_space_file(std::string_view file_name) {
  // The name is assumed to end in kSpaceSuffix, as is_space_file_name checks.
  return std::string(file_name.substr(0, file_name.size() - kSpaceSuffix.size()));
}

Result<std::unordered_map<std::string, FileStamp>> list_spaces(const fs::path& folder) {
  std::unordered_map<std::string, FileStamp> spaces;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // A missing folder gives an empty list and not an error.
  if (error == std::errc::no_such_file_or_directory) return spaces;
  if (error) return fail("cannot list " + folder.string() + ": " + error.message());
  for (const auto& entry : entries) {
    const std::string file_name = entry.path().filename().string();
    if (!is_space_file_name(file_name)) continue;
    // A file that cannot be stamped, such as one removed after the listing, is left out without an
    // error.
    if (auto stamp = stamp_of(entry.path())) spaces.emplace(name_of_space_file(file_name), *stamp);
  }
  return spaces;
}

Result<SpaceFileText> read_space_text(const fs::path& file) {
  auto stamp = stamp_of(file);
  if (!stamp) return std::unexpected(stamp.error());
  std::ifstream in(file, std::ios::binary);
  std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Reading to the end of the file sets eofbit, which is not a failure; a stream that failed
  // without reaching the end, such as one that never opened, is an error.
  if (!in && !in.eof()) return fail("cannot read " + file.string());
  return SpaceFileText{*stamp, space_text(contents)};
}

}  // namespace vellumar
