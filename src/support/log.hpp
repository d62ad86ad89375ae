#pragma once

#include <string_view>

namespace vellumar::log {

// Debug lines go to standard error when VELLUMAR_LOG=debug.
bool debug_enabled();
void debug(std::string_view message);
// Something went wrong that the program got over, such as a damaged file it set aside.
void warn(std::string_view message);
void error(std::string_view message);

}  // namespace vellumar::log
