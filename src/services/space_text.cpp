/*
 * Turns a space file into searchable text. The file is parsed with a depth bound. If it is an
 * object typed "doc", its nodes are walked recursively, keeping text and line breaks and nothing
 * else; any other content is kept as the whole file, made valid UTF-8.
 */
#include "services/space_text.hpp"

#include <nlohmann/json.hpp>

#include "support/bounded_json.hpp"
#include "support/case_fold.hpp"

namespace vellumar {
namespace {

using nlohmann::json;

void end_line(std::string& out) {
  // A line is ended only when there is text and it does not already end in a break, so nested
  // blocks do not give blank lines.
  if (!out.empty() && out.back() != '\n') out += '\n';
}

// A paragraph holding text "a", a hardBreak and text "b" gives "a\nb\n"; non-object nodes and all
// attributes are skipped.
void append_node_text(const json& node, std::string& out) {
  if (!node.is_object()) return;
  const auto type = node.find("type");
  const bool typed = type != node.end() && type->is_string();
  if (typed && *type == "text") {
    const auto text = node.find("text");
    if (text != node.end() && text->is_string()) out += text->get_ref<const std::string&>();
    return;
  }
  if (typed && *type == "hardBreak") {
    out += '\n';
    return;
  }
  const auto content = node.find("content");
  if (content != node.end() && content->is_array()) {
    for (const auto& child : *content) append_node_text(child, out);
  }
  end_line(out);
}

bool is_document(const json& value) {
  if (!value.is_object()) return false;
  const auto type = value.find("type");
  return type != value.end() && *type == "doc";
}

}  // namespace

SpaceText space_text(std::string_view file_contents) {
  // Parsing within the depth limit bounds the recursion of the walk below.
  const auto document = parse_json_within_depth(file_contents);
  if (!document || !is_document(*document)) {
    // too_deep is set only when parsing failed because of the depth limit; valid JSON that is not
    // a document sets neither flag.
    return {to_valid_utf8(file_contents), !document && document.error().too_deep, false};
  }
  std::string text;
  append_node_text(*document, text);
  // Drops the break added after the last block.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return {std::move(text), false, true};
}

}  // namespace vellumar
