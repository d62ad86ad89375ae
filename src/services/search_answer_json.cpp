/*
 * Turns a search answer into JSON: each hit in answer.hits.spaces becomes an object through
 * hit_json, in the order the hits come, beside the count of matching spaces and the indexing
 * progress.
 */
#include "services/search_answer_json.hpp"

namespace vellumar {

namespace {

using nlohmann::json;

json hit_json(const SpaceHit& hit) {
  return {{"name", hit.name},
          {"mtime", hit.mtime_ms},
          {"matches", hit.matches},
          {"snippet",
           {{"before", hit.snippet.before},
            {"match", hit.snippet.match},
            {"after", hit.snippet.after}}}};
}

}  // namespace

json search_answer_json(const SearchAnswer& answer) {
  json spaces = json::array();
  for (const auto& hit : answer.hits.spaces) spaces.push_back(hit_json(hit));
  // Stays JSON null unless the answer carries progress, so the "indexing" key is always present.
  json indexing = nullptr;
  if (answer.indexing)
    indexing = {{"done", answer.indexing->done}, {"total", answer.indexing->total}};
  return {{"spaces", std::move(spaces)},
          {"matchingSpaces", answer.hits.matching_spaces},
          {"indexing", std::move(indexing)}};
}

}  // namespace vellumar
