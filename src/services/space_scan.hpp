#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "services/search_index.hpp"
#include "support/result.hpp"

namespace vellumar {

// The spaces in `folder` whose text holds `query`, found by reading every space file: the
// search for when its index cannot be used. Found, ranked and limited as SearchIndex::search.
Result<SearchHits> scan_spaces(const std::filesystem::path& folder, std::string_view query,
                               std::size_t limit);

}  // namespace vellumar
