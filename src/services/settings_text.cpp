/*
 * Turns a settings JSON value into the text of its file. Objects and arrays down to
 * kIndentedSettingsLevels levels are laid out one member per line with a two-space indent, while
 * deeper or empty ones are written compactly. write_value picks the layout for each value and
 * recurses through write_object and write_array, which add the line breaks and indents.
 */
#include "services/settings_text.hpp"

namespace vellumar {

namespace {

using nlohmann::json;

std::string compact(const json& value) {
  // An indent of -1 gives compact JSON with no spaces. The replace handler writes U+FFFD for
  // invalid UTF-8 in strings instead of throwing.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void write_value(std::string& out, const json& value, int depth);

void write_indent(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void write_object(std::string& out, const json& object, int depth) {
  out += '{';
  // The separator is empty before the first member and "," after it, so no comma trails the last
  // member.
  const char* separator = "";
  for (const auto& [key, member] : object.items()) {
    out += separator;
    write_indent(out, depth + 1);
    // The key goes through the JSON dumper so that it is quoted and escaped like any string value.
    out += compact(json(key));
    out += ": ";
    write_value(out, member, depth + 1);
    separator = ",";
  }
  write_indent(out, depth);
  out += '}';
}

void write_array(std::string& out, const json& array, int depth) {
  out += '[';
  const char* separator = "";
  for (const auto& element : array) {
    out += separator;
    write_indent(out, depth + 1);
    write_value(out, element, depth + 1);
    separator = ",";
  }
  write_indent(out, depth);
  out += ']';
}

void write_value(std::string& out, const json& value, int depth) {
  // An empty object or array is written compactly as "{}" or "[]" at any depth, and a value at
  // depth kIndentedSettingsLevels or deeper is written on one line.
  const bool laid_out = depth < kIndentedSettingsLevels && !value.empty();
  if (laid_out && value.is_object()) {
    write_object(out, value, depth);
  } else if (laid_out && value.is_array()) {
    write_array(out, value, depth);
  } else {
    out += compact(value);
  }
}

}  // namespace

std::string settings_text(const json& values) {
  std::string text;
  write_value(text, values, 0);
  text += '\n';
  return text;
}

std::size_t compact_json_size(const json& value) {
  return compact(value).size();
}

}  // namespace vellumar
