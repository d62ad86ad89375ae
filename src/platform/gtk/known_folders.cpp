#include "platform/known_folders.hpp"

#include <glib.h>

namespace vellumar {
namespace {

std::filesystem::path documents_folder() {
  const std::filesystem::path home = g_get_home_dir();
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // A special folder set to the home folder itself means "not used" for that folder.
  if (configured != nullptr && std::filesystem::path(configured) != home) return configured;
  return home / "Documents";
}

}  // namespace

KnownFolders known_folders(std::string_view app_id) {
  return KnownFolders{
      .documents = documents_folder(),
      .app_data = std::filesystem::path(g_get_user_data_dir()) / app_id,
      .app_cache = std::filesystem::path(g_get_user_cache_dir()) / app_id,
  };
}

}  // namespace vellumar
