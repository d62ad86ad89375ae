#include "services/word_changes.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace vellumar {
namespace {

bool is_word_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 'A' && byte <= 'Z') || c == '\'' || c == '-' || c == '_';
}

// Adds `step` to the count of every word of `text`.
void count_words(std::string_view text, int step, std::unordered_map<std::string_view, long>& bag) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !is_word_byte(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && is_word_byte(text[i])) ++i;
    if (i > start) bag[text.substr(start, i - start)] += step;
  }
}

// The length of the beginning both texts share, cut back to the last separator in it so that no
// word runs across its end.
std::size_t shared_beginning(std::string_view a, std::string_view b) {
  const auto limit = std::min(a.size(), b.size());
  std::size_t length = static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(limit), b.begin()).first -
      a.begin());
  while (length > 0 && is_word_byte(a[length - 1])) --length;
  return length;
}

// The same for the end the texts share, after `beginning` bytes of each are set aside.
std::size_t shared_end(std::string_view a, std::string_view b, std::size_t beginning) {
  const auto limit = std::min(a.size(), b.size()) - beginning;
  std::size_t length = static_cast<std::size_t>(
      std::mismatch(a.rbegin(), a.rbegin() + static_cast<std::ptrdiff_t>(limit), b.rbegin()).first -
      a.rbegin());
  while (length > 0 && is_word_byte(a[a.size() - length])) --length;
  return length;
}

// Whether `text` holds nothing a JSON string would escape, nor its end.
bool is_plain_string_content(std::string_view text) {
  return std::ranges::none_of(
      text, [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

WordChanges word_changes(std::string_view before, std::string_view after) {
  const std::size_t beginning = shared_beginning(before, after);
  const std::size_t end = shared_end(before, after, beginning);
  std::unordered_map<std::string_view, long> bag;
  count_words(before.substr(beginning, before.size() - beginning - end), 1, bag);
  count_words(after.substr(beginning, after.size() - beginning - end), -1, bag);
  WordChanges changes;
  for (const auto& [word, count] : bag) {
    if (count > 0) changes.removed += static_cast<std::uint64_t>(count);
    if (count < 0) changes.added += static_cast<std::uint64_t>(-count);
  }
  return changes;
}

std::optional<WordChanges> word_changes_within_one_text(std::string_view before_file,
                                                        std::string_view after_file) {
  constexpr std::string_view kTextKey = "\"text\":";
  const std::size_t beginning = shared_beginning(before_file, after_file);
  const std::size_t end = shared_end(before_file, after_file, beginning);
  // The string holding the difference, in `before_file`: from its opening quote to its closing one.
  const std::size_t open = before_file.rfind('"', beginning == 0 ? 0 : beginning - 1);
  if (beginning == 0 || open == std::string_view::npos || open + 1 >= beginning) return {};
  // The key's own opening quote must not be escaped, as it would be in a string ending so.
  const auto before_open = before_file.substr(0, open);
  if (!before_open.ends_with(kTextKey) ||
      before_open.substr(0, open - kTextKey.size()).ends_with('\\')) {
    return {};
  }
  const std::size_t close_before = before_file.find('"', before_file.size() - end);
  if (close_before == std::string_view::npos || close_before == before_file.size() - end) return {};
  const std::size_t close_after = close_before + after_file.size() - before_file.size();
  if (after_file[close_after] != '"') return {};
  const auto inside = [open](std::string_view file, std::size_t close) {
    return file.substr(open + 1, close - open - 1);
  };
  if (!is_plain_string_content(inside(before_file, close_before)) ||
      !is_plain_string_content(inside(after_file, close_after))) {
    return {};
  }
  const std::size_t tail = before_file.size() - end;
  return word_changes(before_file.substr(beginning, tail - beginning),
                      after_file.substr(beginning, after_file.size() - end - beginning));
}

}  // namespace vellumar
