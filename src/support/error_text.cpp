/*
 * Formats error texts: a name in single quotes, or a step with errno's current message.
 */
#include "support/error_text.hpp"

#include <cerrno>
#include <system_error>

namespace vellumar {

std::string in_quotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string errno_text(std::string_view step) {
  return std::string(step) + ": " + std::generic_category().message(errno);
}

}  // namespace vellumar
