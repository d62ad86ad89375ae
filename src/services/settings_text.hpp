#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace vellumar {

// How many levels of a settings file are laid out one member to a line. Anything deeper is
// written compactly: indenting every level would make a value nested hundreds of levels deep
// hundreds of times larger on disk than the value itself.
inline constexpr int kIndentedSettingsLevels = 8;

// The largest text a settings file may take: the store refuses a change that would make it
// larger, and sets aside a file whose values would.
inline constexpr std::size_t kMaxSettingsTextBytes = 8 * 1024 * 1024;

// The text of a settings file: `values` as JSON with a two-space indent down to
// kIndentedSettingsLevels, compact below, and a final line break.
std::string settings_text(const nlohmann::json& values);

// The size of `value` as compact JSON.
std::size_t compact_json_size(const nlohmann::json& value);

}  // namespace vellumar
