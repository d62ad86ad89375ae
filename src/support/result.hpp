#pragma once

#include <expected>
#include <string>

namespace vellumar {

// A service operation's outcome: the value, or an error text the page will see.
template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

}  // namespace vellumar
