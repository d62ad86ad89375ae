#pragma once

#include <filesystem>
#include <string_view>

#include "services/result.hpp"

namespace vellumar {

// Writes `contents` to a hidden temporary file beside `target` (a name starting with "." and not
// ending in ".json"), syncs it, renames it over `target` and syncs the folder. A crash at any point
// leaves either the old or the new file, never a truncated one. When `target` is a symbolic link,
// the write goes to the file the link leads to (wherever that is) and the link stays.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view contents);

// True for the exact names of the temporary files that write_file_atomically makes.
bool is_temporary_file_name(std::string_view name);

}  // namespace vellumar
