/*
 * Uses symlink_status so that a link is seen as a link rather than as the file it names, checking
 * the database file first and then each companion suffix in array order.
 */
#include "services/sqlite_file.hpp"

#include <string>

namespace vellumar {

namespace fs = std::filesystem;

std::optional<IrregularFile> find_irregular_database_file(const fs::path& file) {
  const auto irregular = [](const fs::path& path) -> std::optional<IrregularFile> {
    std::error_code error;
    const auto type = fs::symlink_status(path, error).type();
    // Any other type is reported, together with the error when the lookup itself failed.
    if (type == fs::file_type::not_found || type == fs::file_type::regular) return std::nullopt;
    return IrregularFile{path, error};
  };
  if (auto found = irregular(file)) return found;
  for (const auto suffix : kSqliteCompanionSuffixes) {
    if (auto found = irregular(file.string() + std::string(suffix))) return found;
  }
  return std::nullopt;
}

}  // namespace vellumar
