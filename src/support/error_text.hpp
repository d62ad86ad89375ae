#pragma once

#include <string>
#include <string_view>

namespace vellumar {

// `text` between single quotes, as error messages name paths, keys and operations.
std::string in_quotes(std::string_view text);

// "<step>: <the system's text for errno>", for a system call that just failed.
std::string errno_text(std::string_view step);

}  // namespace vellumar
