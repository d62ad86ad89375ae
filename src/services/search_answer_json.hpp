#pragma once

#include <nlohmann/json.hpp>

#include "services/space_search.hpp"

namespace vellumar {

// The answer of a search as the pages read it: `spaces` (each with `name`, `mtime` in
// milliseconds, `matches` and `snippet` {`before`, `match`, `after`}), `matchingSpaces`, and
// `indexing` ({`done`, `total`}, null when the index is up to date).
nlohmann::json search_answer_json(const SearchAnswer& answer);

}  // namespace vellumar
