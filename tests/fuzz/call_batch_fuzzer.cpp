// A bridge message comes from the page: whatever its bytes, answering it must not crash, and its
// answer must be a list with one well-formed entry per call. The bytes are split at each "\x1f"
// into the header and the texts beside it. Calls reach a dispatcher over a scratch folder that is
// emptied before every input; the desktop only records what it is asked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/call_batch.hpp"
#include "fuzz_folder.hpp"
#include "platform/desktop.hpp"
#include "services/dispatcher.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vellumar::fuzzing::require;

class RecordingDesktop : public vellumar::Desktop {
 public:
  vellumar::Result<void> open_url(const std::string&) override { return {}; }
  vellumar::Result<void> reveal_item(const fs::path&) override { return {}; }
};

struct Host {
  const fs::path root = vellumar::fuzzing::fuzz_folder("vellumar-call-batch-fuzz");
  const fs::path documents = root / "Documents";
  const fs::path app_data = root / "app-data";
  vellumar::PathScope scope{documents, app_data};
  vellumar::SettingsStore store{app_data};
  RecordingDesktop desktop;
  vellumar::SpaceSearch search{documents / "Vellumar" / "Spaces", root / "index.sqlite"};
  vellumar::SpaceHistory history{documents / "Vellumar" / "Spaces", app_data / "history.sqlite"};
  vellumar::Dispatcher dispatcher{scope, store, desktop, search, history};
};

vellumar::BridgeMessage message_of(std::string_view bytes) {
  vellumar::BridgeMessage message;
  const auto header_end = std::min(bytes.find('\x1f'), bytes.size());
  message.header = std::string(bytes.substr(0, header_end));
  if (header_end == bytes.size()) return message;
  for (auto text : bytes.substr(header_end + 1) | std::views::split('\x1f'))
    message.texts.emplace_back(text.begin(), text.end());
  return message;
}

void check_answer(const vellumar::BridgeMessage& answer) {
  const json entries = json::parse(answer.header, nullptr, false);
  require(entries.is_array());
  for (const auto& entry : entries) {
    require(entry.is_object() && entry.size() == 1);
    if (entry.contains("error")) {
      require(entry["error"].is_string());
    } else if (entry.contains("text")) {
      const auto& position = entry["text"];
      require(position.is_number_unsigned() && position.get<std::size_t>() >= 1 &&
              position.get<std::size_t>() <= answer.texts.size());
    } else {
      require(entry.contains("value"));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  std::error_code ignored;
  fs::remove_all(host.documents, ignored);
  fs::create_directories(host.documents / "Vellumar" / "Spaces");
  fs::create_directories(host.app_data);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto answer = vellumar::answer_batch(host.dispatcher, message_of(bytes));
  if (answer) check_answer(*answer);
  host.search.wait_idle();
  return 0;
}
