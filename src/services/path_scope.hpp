#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace vellumar {

// The program's own folder directly under each base; only what lies inside it may be revealed.
inline constexpr std::string_view kProductFolder = "Vellumar";

// The two folders the pages may reach. Page paths are relative to one of them.
enum class BaseDir { Document, AppData };

// Reads the `baseDir` argument: "Document" or "AppData".
Result<BaseDir> parse_base_dir(std::string_view name);

// Decides whether a path the pages hand over lies inside the folders they may reach.
// Checks are lexical: a relative, "/"-separated path with no ".." step and no absolute part.
class PathScope {
 public:
  PathScope(std::filesystem::path documents, std::filesystem::path app_data);

  // The absolute path of `relative` under `base`; the base itself for an empty path or ".".
  Result<std::filesystem::path> resolve(std::string_view relative, BaseDir base) const;

  // An absolute path that may be shown in the file manager: inside a `Vellumar` folder
  // directly under one of the two bases.
  Result<std::filesystem::path> check_revealable(std::string_view absolute) const;

  const std::filesystem::path& directory(BaseDir base) const;

 private:
  std::filesystem::path documents_;
  std::filesystem::path app_data_;
};

}  // namespace vellumar
