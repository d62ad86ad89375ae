/*
 * Searches the space files of a folder for a query. Each listed space is read and case-folded, and
 * its matches are counted. Spaces with matches are ranked by ranks_before on match count,
 * modification time and name, and at most `limit` are returned together with the count of all
 * matching spaces.
 */
#include "services/space_scan.hpp"

#include <algorithm>
#include <ranges>
#include <string>
#include <vector>

#include "services/space_files.hpp"
#include "services/text_match.hpp"
#include "support/case_fold.hpp"

namespace vellumar {
namespace {

// The nanosecond time is kept for ranking because the hit carries only milliseconds, and two files
// in the same millisecond would otherwise tie.
struct Found {
  SpaceHit hit;
  std::int64_t mtime_ns;
};

bool found_ranks_before(const Found& a, const Found& b) {
  return ranks_before({a.hit.matches, a.mtime_ns, a.hit.name},
                      {b.hit.matches, b.mtime_ns, b.hit.name});
}

}  // namespace

Result<SearchHits> scan_spaces(const std::filesystem::path& folder, std::string_view query,
                               std::size_t limit) {
  // A blank query gives no hits without touching the folder.
  if (is_blank(query)) return SearchHits{};
  const auto spaces = list_spaces(folder);
  if (!spaces) return fail(spaces.error());
  // The query is made valid UTF-8 and folded the same way as each text, so matching ignores case.
  const std::string needle = fold_case(to_valid_utf8(query));
  std::vector<Found> found;
  for (const auto& name : std::views::keys(*spaces)) {
    const auto read = read_space_text(folder / (name + std::string(kSpaceSuffix)));
    // A space that cannot be read, such as one removed since the listing, is skipped.
    if (!read) continue;
    const std::string& text = read->text.text;
    const std::string folded = fold_case(text);
    const std::size_t matches = count_matches(folded, needle);
    if (matches == 0) continue;
    found.push_back({.hit = {.name = name,
                             .mtime_ms = read->stamp.mtime_ns / 1'000'000,
                             .matches = matches,
                             .snippet = snippet_around_first_match(text, folded, needle)},
                     .mtime_ns = read->stamp.mtime_ns});
  }
  // Sorting gives a stable result order, whatever order the unordered listing came in.
  std::ranges::sort(found, found_ranks_before);
  // matching_spaces counts every match, including those cut off by `limit`.
  SearchHits hits{.spaces = {}, .matching_spaces = found.size()};
  // A limit of 0 returns no spaces but still gives the full count.
  for (std::size_t i = 0; i < std::min(limit, found.size()); ++i) {
    hits.spaces.push_back(std::move(found[i].hit));
  }
  return hits;
}

}  // namespace vellumar
