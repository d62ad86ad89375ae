#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/result.hpp"

namespace vellumar {

// What the host asks of the desktop. May be called from any thread.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Opens an address (already checked by is_openable_url) with the system's default handler.
  virtual Result<void> open_url(const std::string& url) = 0;
  // Opens the containing folder in the file manager with the item selected.
  virtual Result<void> reveal_item(const std::filesystem::path& item) = 0;
};

// The window backend's desktop.
std::unique_ptr<Desktop> make_desktop();

}  // namespace vellumar
