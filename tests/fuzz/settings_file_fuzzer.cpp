// Arbitrary bytes as a settings file: the store loads them, answers a get, takes a set and saves.
// Nothing may crash, every step must succeed, the file written must stay within the store's limit
// and read back to the values the store held.
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "services/settings_store.hpp"
#include "services/settings_text.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vellumar::SettingsStore;

constexpr auto kNoTimedWrite = std::chrono::hours(1);

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "settings_file_fuzzer: %s\n", what);
  abort();
}

const fs::path& folder() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "vellumar-settings-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "cannot create a temporary folder");
    return fs::path(pattern);
  }();
  return path;
}

json values_after_save(std::string_view bytes) {
  SettingsStore store(folder(), kNoTimedWrite);
  const auto handle = store.load("settings.json");
  require(handle.has_value(), "load failed");
  require(store.get(*handle, "isControlsActive").has_value(), "get failed");
  require(store.set(*handle, "isControlsActive", json(!bytes.empty())).has_value(), "set failed");
  require(store.save(*handle).has_value(), "save failed");
  require(fs::file_size(folder() / "settings.json") <= vellumar::kMaxSettingsTextBytes,
          "the file written is larger than the store's limit");
  return **store.get(*handle, "isControlsActive");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fs::remove_all(folder());
  fs::create_directories(folder());
  std::ofstream(folder() / "settings.json", std::ios::binary) << bytes;

  const json stored = values_after_save(bytes);
  SettingsStore reread(folder(), kNoTimedWrite);
  const auto handle = reread.load("settings.json");
  require(handle.has_value(), "reload failed");
  const auto value = reread.get(*handle, "isControlsActive");
  require(value.has_value() && value->has_value() && **value == stored,
          "the file written does not read back");
  return 0;
}
