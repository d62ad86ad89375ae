/*
 * Typed readers over one call's JSON arguments. Each looks the name up, checks the JSON type and
 * shape, and throws ArgumentError with a message that quotes the argument, so a handler never gets
 * a value of the wrong type.
 */
#include "services/arguments.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "support/error_text.hpp"

namespace vellumar {

using nlohmann::json;

std::string Arguments::string(std::string_view name) const {
  const auto found = args_.find(name);
  if (found == args_.end() || !found->is_string()) {
    throw ArgumentError("missing string argument " + in_quotes(name));
  }
  return found->get<std::string>();
}

std::vector<std::string> Arguments::strings(std::string_view name) const {
  const auto found = args_.find(name);
  const bool well_formed = found != args_.end() && found->is_array() && !found->empty() &&
                           std::ranges::all_of(*found, &json::is_string);
  if (!well_formed) {
    throw ArgumentError("missing argument " + in_quotes(name) + ": a non-empty list of strings");
  }
  return found->get<std::vector<std::string>>();
}

const json& Arguments::value(std::string_view name) const {
  const auto found = args_.find(name);
  if (found == args_.end()) throw ArgumentError("missing argument " + in_quotes(name));
  return *found;
}

std::uint64_t Arguments::count(std::string_view name) const {
  const auto found = args_.find(name);
  // The signed branch refuses negatives, while unsigned JSON numbers pass at once: -1 fails, and
  // both 5 and 2^64-1 are returned.
  const bool well_formed = found != args_.end() && found->is_number_integer() &&
                           (found->is_number_unsigned() || found->get<std::int64_t>() >= 0);
  if (!well_formed) {
    throw ArgumentError("missing argument " + in_quotes(name) + ": a whole number of 0 or more");
  }
  return found->get<std::uint64_t>();
}

int Arguments::store_handle() const {
  const auto found = args_.find("rid");
  if (found == args_.end() || !found->is_number_integer()) {
    throw ArgumentError("missing integer argument 'rid'");
  }
  // The range is checked before get<int>, which would otherwise narrow. An unsigned 3000000000
  // exceeds the int maximum and is refused, and a signed -3000000000 fails in_range.
  const bool fits = found->is_number_unsigned()
                        ? found->get<std::uint64_t>() <= std::numeric_limits<int>::max()
                        : std::in_range<int>(found->get<std::int64_t>());
  if (!fits) throw ArgumentError("argument 'rid' is not a store handle");
  return found->get<int>();
}

std::filesystem::path Arguments::path(const PathScope& scope, std::string_view name) const {
  // The base folder is read first, so a bad baseDir is reported even when the path argument is
  // also wrong.
  const BaseDir base = base_dir();
  return checked(scope.resolve(string(name), base));
}

BaseDir Arguments::base_dir() const {
  // A missing baseDir means the document folder; one that is present must be a string that
  // parse_base_dir accepts.
  if (!args_.contains("baseDir")) return BaseDir::Document;
  return checked(parse_base_dir(string("baseDir")));
}

}  // namespace vellumar
