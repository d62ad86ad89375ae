// Paths come from the page. Whatever the bytes, a path the scope accepts lies inside the folder it
// was given for (or is that folder), and a path it lets be revealed lies inside a Vellumar folder
// directly under one of them; neither steps up or holds a NUL.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_folder.hpp"
#include "services/path_scope.hpp"

namespace {

namespace fs = std::filesystem;
using vellumar::fuzzing::require;

// Whether `path`'s steps begin with all of `folder`'s (strictly more of them when `strictly`),
// and none of the rest steps up or stands for the folder itself.
bool lies_inside(const fs::path& path, const fs::path& folder, bool strictly) {
  auto step = path.begin();
  for (const auto& folder_step : folder) {
    if (step == path.end() || *step != folder_step) return false;
    ++step;
  }
  if (strictly && step == path.end()) return false;
  for (; step != path.end(); ++step) {
    if (*step == ".." || *step == "." || step->empty()) return false;
  }
  return path.native().find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vellumar::PathScope scope("/home/someone/Documents", "/home/someone/.local/share/x");
  const std::string_view path(reinterpret_cast<const char*>(data), size);

  for (const auto base : {vellumar::BaseDir::Document, vellumar::BaseDir::AppData}) {
    const auto resolved = scope.resolve(path, base);
    if (resolved) require(lies_inside(*resolved, scope.directory(base), false));
  }
  const auto revealable = scope.check_revealable(path);
  if (revealable) {
    require(
        lies_inside(*revealable, scope.directory(vellumar::BaseDir::Document) / "Vellumar", true) ||
        lies_inside(*revealable, scope.directory(vellumar::BaseDir::AppData) / "Vellumar", true));
  }
  return 0;
}
