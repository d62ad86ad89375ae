#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace vellumar {

// The files SQLite keeps beside a database file, by the suffix of their names.
inline constexpr std::array<std::string_view, 3> kSqliteCompanionSuffixes = {"-wal", "-shm",
                                                                             "-journal"};

// A file of a database that is there but is not a regular file, or that could not be examined
// (`error` set).
struct IrregularFile {
  std::filesystem::path path;
  std::error_code error;
};

// The first of the database `file` and its companions that is not a regular file, none when each
// is a regular file or missing. SQLite would write through a symbolic link into whatever it
// names, and block for ever reading a pipe.
std::optional<IrregularFile> find_irregular_database_file(const std::filesystem::path& file);

}  // namespace vellumar
