#pragma once

#include <filesystem>
#include <string_view>

#include "services/result.hpp"

namespace vellumar {

// Writes `contents` to a hidden temporary file beside `target` (a name starting with "." and not
// ending in ".json"), syncs it, renames it over `target` and syncs the folder. A crash at any point
// leaves either the old or the new file, never a truncated one.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view contents);

}  // namespace vellumar
