#pragma once

#include <string_view>

namespace vellumar {

// The script every page of the private origin gets at document start (generated from
// page_script.js).
extern const std::string_view kPageScript;

}  // namespace vellumar
