/*
 * Turns paths handed over by the pages into absolute paths, deciding by their text alone without
 * touching the disk. Both entry points first refuse NUL and invalid UTF-8, then split on "/"
 * through split_steps, which drops empty and "." steps and refuses any "..". resolve appends the
 * steps to a base folder, while check_revealable rebuilds the path from the root and accepts it
 * only when it lies strictly inside the product folder under either base.
 */
#include "services/path_scope.hpp"

#include <ranges>
#include <string>
#include <vector>

#include "support/error_text.hpp"
#include "support/utf8.hpp"

namespace vellumar {

namespace fs = std::filesystem;

namespace {

// Refuses what a C path cannot hold or an error text cannot show.
Result<void> check_characters(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return fail("path contains a NUL character");
  if (!is_valid_utf8(path)) return fail("path is not valid UTF-8");
  return {};
}

// The "/"-separated steps of `path`, without empty and "." steps; refuses any ".." step.
Result<std::vector<std::string_view>> split_steps(std::string_view path) {
  std::vector<std::string_view> steps;
  // "a//./b/" gives the steps "a" and "b"; a leading "/" yields an empty first step that is
  // dropped, which lets check_revealable reuse this for absolute paths.
  for (auto part : path | std::views::split('/')) {
    const std::string_view step(part.begin(), part.end());
    if (step == "..") return fail("path " + in_quotes(path) + " steps up to a parent folder");
    if (!step.empty() && step != ".") steps.push_back(step);
  }
  return steps;
}

fs::path append_steps(fs::path base, const std::vector<std::string_view>& steps) {
  for (auto step : steps) base /= step;
  return base;
}

// The lexical normal form without a trailing separator, so component comparisons line up.
fs::path normalised_folder(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  // "/home/u/Docs/" stays "/home/u/Docs/" after normalising, with an empty filename, and becomes
  // "/home/u/Docs"; the root "/" has no relative path and is kept as it is.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

bool is_strictly_inside(const fs::path& item, const fs::path& folder) {
  // Components are compared one by one: "/d/Vellumar/a" matches all of "/d/Vellumar" with "a" left
  // over, so it is inside; the folder itself is not, and "/d/VellumarX" differs at its last
  // component.
  const auto [item_step, folder_step] =
      std::ranges::mismatch(item.begin(), item.end(), folder.begin(), folder.end());
  return folder_step == folder.end() && item_step != item.end();
}

}  // namespace

Result<BaseDir> parse_base_dir(std::string_view name) {
  if (name == "Document") return BaseDir::Document;
  if (name == "AppData") return BaseDir::AppData;
  return fail("unknown base directory " + in_quotes(name) +
              " (expected \"Document\" or \"AppData\")");
}

PathScope::PathScope(fs::path documents, fs::path app_data)
    : documents_(normalised_folder(documents)), app_data_(normalised_folder(app_data)) {}

Result<fs::path> PathScope::resolve(std::string_view relative, BaseDir base) const {
  if (auto valid = check_characters(relative); !valid) return std::unexpected(valid.error());
  if (relative.starts_with('/')) return fail("path " + in_quotes(relative) + " is absolute");
  const auto steps = split_steps(relative);
  if (!steps) return std::unexpected(steps.error());
  return append_steps(directory(base), *steps);
}

Result<fs::path> PathScope::check_revealable(std::string_view absolute) const {
  if (auto valid = check_characters(absolute); !valid) return std::unexpected(valid.error());
  if (!absolute.starts_with('/')) return fail("path " + in_quotes(absolute) + " is not absolute");
  const auto steps = split_steps(absolute);
  if (!steps) return std::unexpected(steps.error());
  // Rebuilt from the cleaned steps, so its components line up with the normalised bases.
  fs::path item = append_steps("/", *steps);
  for (const auto& base : {documents_, app_data_}) {
    if (is_strictly_inside(item, base / kProductFolder)) return item;
  }
  return fail("path " + in_quotes(absolute) + " is not inside a " + std::string(kProductFolder) +
              " folder");
}

const fs::path& PathScope::directory(BaseDir base) const {
  return base == BaseDir::Document ? documents_ : app_data_;
}

}  // namespace vellumar
