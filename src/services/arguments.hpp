#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/path_scope.hpp"
#include "support/result.hpp"

namespace vellumar {

// A missing or malformed argument, or one a check refused. The dispatcher turns it into the
// call's error text.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the named arguments of one call (a JSON object), throwing ArgumentError for anything
// missing or of the wrong type.
class Arguments {
 public:
  explicit Arguments(const nlohmann::json& args) : args_(args) {}

  std::string string(std::string_view name) const;
  // A non-empty list of strings.
  std::vector<std::string> strings(std::string_view name) const;
  // Any JSON value.
  const nlohmann::json& value(std::string_view name) const;
  bool has(std::string_view name) const { return args_.contains(name); }
  // A whole number of 0 or more.
  std::uint64_t count(std::string_view name) const;
  // The settings store handle `rid`.
  int store_handle() const;
  // The path argument `name` inside the folder that the optional `baseDir` argument names.
  std::filesystem::path path(const PathScope& scope, std::string_view name) const;

 private:
  BaseDir base_dir() const;

  const nlohmann::json& args_;
};

// The value of a check on an argument; its error ends the call.
template <class T>
T checked(Result<T> result) {
  if (!result) throw ArgumentError(result.error());
  return std::move(*result);
}

}  // namespace vellumar
