#pragma once

#include "services/desktop.hpp"

namespace vellumar::gtk {

// Opens addresses with the system's default handlers and shows files in the file manager.
// May be called from any thread.
class GtkDesktop final : public Desktop {
 public:
  Result<void> open_url(const std::string& url) override;
  Result<void> reveal_item(const std::filesystem::path& item) override;
};

}  // namespace vellumar::gtk
