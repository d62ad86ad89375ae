#pragma once

#include <filesystem>
#include <string_view>

namespace vellumar {

// The per-user folders the host works in, following HOME and the XDG variables.
struct KnownFolders {
  std::filesystem::path documents;  // the user's Documents folder
  std::filesystem::path app_data;   // $XDG_DATA_HOME/<app id>
  std::filesystem::path app_cache;  // $XDG_CACHE_HOME/<app id>
};

KnownFolders known_folders(std::string_view app_id);

}  // namespace vellumar
