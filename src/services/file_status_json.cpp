/*
 * Turns a FileStatus into the JSON that pages read and parses a page's version object back into a
 * FileVersion. 64-bit version fields travel as strings of decimal digits, while `size` stays a
 * JSON number. Parsing is strict: any field that is missing, has the wrong type or holds a stray
 * character throws ArgumentError naming that field and the expected shape.
 */
#include "services/file_status_json.hpp"

#include <charconv>
#include <string>

#include "services/arguments.hpp"
#include "support/error_text.hpp"

namespace vellumar {

namespace {

using nlohmann::json;

constexpr std::string_view kVersionShape =
    "an object of 'size', 'mtimeNs', 'ctimeNs', 'inode' and 'device'";

[[noreturn]] void malformed(std::string_view field) {
  throw ArgumentError("malformed file version: " + in_quotes(field) + " in " +
                      std::string(kVersionShape));
}

// The whole number that the decimal digits of `value[field]` spell.
template <class Number>
Number decimal(const json& value, std::string_view field) {
  // `find` is only reached after the caller has checked that `value` is an object.
  const auto found = value.find(field);
  if (found == value.end() || !found->is_string()) malformed(field);
  const auto& digits = found->get_ref<const std::string&>();
  Number number{};
  // from_chars accepts no leading '+' or whitespace and accepts '-' only for signed types; a value
  // out of range gives result_out_of_range. Parsing "123x" stops at 'x', so the end check refuses
  // it.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
    malformed(field);
  return number;
}

}  // namespace

json file_status_json(const files::FileStatus& status) {
  const auto& version = status.version;
  // An unknown modification time is sent as null, not as zero.
  return {{"mtime", status.mtime_ms ? json(*status.mtime_ms) : json(nullptr)},
          {"size", status.size},
          {"isFile", status.is_file},
          {"isDirectory", status.is_directory},
          {"mtimeNs", std::to_string(version.mtime_ns)},
          {"ctimeNs", std::to_string(version.ctime_ns)},
          {"inode", std::to_string(version.inode)},
          {"device", std::to_string(version.device)}};
}

std::optional<platform::FileVersion> file_version_from_json(const json& value) {
  // Null means no expected version, so the write that follows has no condition.
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) throw ArgumentError("a file version is " + std::string(kVersionShape));
  const auto size = value.find("size");
  // nlohmann stores a non-negative JSON integer as unsigned, so a negative or fractional size
  // fails here.
  if (size == value.end() || !size->is_number_unsigned()) malformed("size");
  return platform::FileVersion{.size = size->get<std::uint64_t>(),
                               .mtime_ns = decimal<std::int64_t>(value, "mtimeNs"),
                               .ctime_ns = decimal<std::int64_t>(value, "ctimeNs"),
                               .inode = decimal<std::uint64_t>(value, "inode"),
                               .device = decimal<std::uint64_t>(value, "device")};
}

}  // namespace vellumar
