#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vellumar::fuzzing {

// A folder of the fuzz target's own under the system's temporary folder, made once for the run
// and removed with all it holds when the run ends.
inline std::filesystem::path fuzz_folder(const std::string& prefix) {
  static std::filesystem::path made;
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!made.empty() || ::mkdtemp(pattern.data()) == nullptr) std::abort();
  made = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return made;
}

// Ends the run at once when an invariant does not hold; libFuzzer keeps the input.
inline void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace vellumar::fuzzing
