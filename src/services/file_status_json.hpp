#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/file_system.hpp"
#include "services/file_service.hpp"

namespace vellumar {

// A file's status as the pages read it: `mtime` in milliseconds, `size`, `isFile`,
// `isDirectory`, and its version: `mtimeNs` and `ctimeNs` (nanoseconds since 1970), `inode` and
// `device`, each a string of decimal digits, since a page's numbers cannot hold them exactly.
nlohmann::json file_status_json(const files::FileStatus& status);

// The version a page sends back as it got it from `file_status_json` (`size`, `mtimeNs`,
// `ctimeNs`, `inode`, `device`); none for null. Throws ArgumentError for anything else.
std::optional<platform::FileVersion> file_version_from_json(const nlohmann::json& value);

}  // namespace vellumar
