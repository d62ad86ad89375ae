/*
 * Writes log lines prefixed with the program's name to standard error; debug lines only when
 * enabled.
 */
#include "support/log.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

namespace vellumar::log {

bool debug_enabled() {
  // Read once, on the first call; a later change to VELLUMAR_LOG is not seen.
  static const bool enabled = [] {
    const char* level = std::getenv("VELLUMAR_LOG");
    return level != nullptr && std::string_view(level) == "debug";
  }();
  return enabled;
}

void debug(std::string_view message) {
  if (debug_enabled()) std::clog << "vellumar: " << message << '\n';
}

void warn(std::string_view message) {
  std::cerr << "vellumar: warning: " << message << std::endl;
}

void error(std::string_view message) {
  std::cerr << "vellumar: " << message << std::endl;
}

}  // namespace vellumar::log
