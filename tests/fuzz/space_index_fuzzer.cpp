// Space files reach the search from the Spaces folder, where anything may put any bytes. Whatever
// they are, extracting their text must not crash nor grow without bound, and the index must take
// the text and find the space again by a piece of it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "services/search_index.hpp"
#include "services/space_text.hpp"
#include "services/text_match.hpp"
#include "support/utf8.hpp"

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
  if (!condition) std::abort();
}

// One index for the whole run, in a folder of its own that goes when the run ends.
class TemporaryIndex {
 public:
  TemporaryIndex() {
    std::string pattern = (fs::temp_directory_path() / "vellumar-space-index-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr);
    folder_ = pattern;
    auto opened = vellumar::SearchIndex::open(folder_ / "search-index.sqlite");
    require(opened.has_value());
    index_.emplace(std::move(*opened));
  }
  ~TemporaryIndex() {
    index_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  TemporaryIndex(const TemporaryIndex&) = delete;
  TemporaryIndex& operator=(const TemporaryIndex&) = delete;

  vellumar::SearchIndex& index() { return *index_; }

 private:
  fs::path folder_;
  std::optional<vellumar::SearchIndex> index_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const vellumar::SpaceText extracted = vellumar::space_text(file);
  const std::string& text = extracted.text;
  require(vellumar::is_valid_utf8(text));
  require(text.size() <= 3 * size);

  static TemporaryIndex temporary;
  vellumar::SearchIndex& index = temporary.index();
  require(index.put({.name = "Fuzzed", .stamp = {size, 1}, .text = text}).has_value());

  const std::string piece(text.substr(0, vellumar::byte_offset_of_code_point(text, 4)));
  const auto found = index.search(piece, 10);
  require(found.has_value());
  if (!vellumar::is_blank(piece)) {
    require(found->matching_spaces == 1 && found->spaces.size() == 1);
    require(found->spaces[0].name == "Fuzzed" && found->spaces[0].matches >= 1);
  }
  return 0;
}
