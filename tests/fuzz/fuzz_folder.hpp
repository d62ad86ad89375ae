#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellumar::fuzzing {

// A folder of the fuzz target's own under the system's temporary folder, made once for the run.
inline std::filesystem::path fuzz_folder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Ends the run at once when an invariant does not hold; libFuzzer keeps the input.
inline void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace vellumar::fuzzing
