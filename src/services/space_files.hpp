#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/search_index.hpp"
#include "services/space_text.hpp"
#include "support/result.hpp"

namespace vellumar {

// The spaces folder as the search reads it: one "<name>.json" file for each space.

inline constexpr std::string_view kSpaceSuffix = ".json";

// A name that is not UTF-8 cannot reach the pages, so it is no space to search.
bool is_space_file_name(std::string_view file_name);
std::string name_of_space_file(std::string_view file_name);

// The spaces in `folder` with their stamps; none when the folder is missing.
Result<std::unordered_map<std::string, FileStamp>> list_spaces(const std::filesystem::path& folder);

struct SpaceFileText {
  FileStamp stamp;
  SpaceText text;
};

// The stamp is taken before the text is read, so a file that changes in between is stamped
// older than its text and is read again at the next reconcile.
Result<SpaceFileText> read_space_text(const std::filesystem::path& file);

}  // namespace vellumar
