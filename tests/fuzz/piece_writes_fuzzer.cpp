// The calls of a write in pieces come from the page, in any order and with any text. The fuzz
// bytes are read as a run of calls (begin, piece, commit, abandon, and a symbolic link put at the
// target or taken away) on three write ids and one target. Whatever the run, the target changes
// only at a commit that is taken, and then holds exactly the pieces taken for that write, in
// order, as many as the commit counts; a link at the target stays a link.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_folder.hpp"
#include "services/piece_writes.hpp"

namespace {

namespace fs = std::filesystem;
using vellumar::fuzzing::require;

constexpr std::uint64_t kLargestWrite = 64;

// Takes bytes off the front of the fuzz input; zeros once it is used up.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return bytes_.empty(); }
  std::uint8_t byte() {
    if (bytes_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }
  std::string text(std::size_t length) {
    const auto taken = bytes_.substr(0, length);
    bytes_.remove_prefix(taken.size());
    return std::string(taken);
  }

 private:
  std::string_view bytes_;
};

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Target {
  std::string bytes;  // through the link, when there is one
  bool linked = false;

  static Target of(const fs::path& path) { return {bytes_of(path), fs::is_symlink(path)}; }
  bool operator==(const Target&) const = default;
};

void put(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = vellumar::fuzzing::fuzz_folder("vellumar-pieces-fuzz");
  const fs::path target = root / "space.json";
  const fs::path linked_file = root / "linked.json";
  fs::remove(target);
  put(target, "old");
  put(linked_file, "linked");

  vellumar::files::PieceWrites writes(kLargestWrite);
  std::map<std::string, std::vector<std::string>> taken;  // the pieces taken, by open write
  Reader input(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int call = 0; call < 64 && !input.done(); ++call) {
    const std::uint8_t kind = input.byte() % 6;
    const std::string id(1, static_cast<char>('a' + input.byte() % 3));
    const Target before = Target::of(target);
    bool may_change = false;
    switch (kind) {
      case 0:
        if (writes.begin(id, target)) taken[id] = {};
        break;
      case 1: {
        const std::uint64_t index = input.byte() % 4;
        const std::string piece = input.text(input.byte() % 24);
        if (writes.append(id, index, piece)) {
          require(taken.contains(id) && taken[id].size() == index);
          taken[id].push_back(piece);
        } else {
          taken.erase(id);
        }
        break;
      }
      case 2: {
        const std::uint64_t pieces = input.byte() % 5;
        const auto committed = writes.commit(id, pieces);
        if (committed) {
          require(taken.contains(id) && taken[id].size() == pieces && pieces > 0);
          std::string whole;
          for (const auto& piece : taken[id]) whole += piece;
          require(Target::of(target) == Target{whole, before.linked});
          may_change = true;
        }
        taken.erase(id);
        break;
      }
      case 3:
        writes.abandon(id);
        taken.erase(id);
        break;
      default:
        fs::remove(target);
        if (before.linked) {
          put(target, before.bytes);
        } else {
          fs::create_symlink(linked_file.filename(), target);
        }
        may_change = true;
        break;
    }
    if (!may_change) require(Target::of(target) == before);
  }
  return 0;
}
