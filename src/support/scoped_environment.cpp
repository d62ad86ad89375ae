#include "support/scoped_environment.hpp"

#include <cstdlib>

namespace vellumar {

ScopedEnvironment::ScopedEnvironment(const Values& values) {
  for (const auto& [name, value] : values) {
    const char* before = std::getenv(name.c_str());
    previous_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  // In reverse, so that a name given twice ends with the value from before the first.
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    const auto& [name, value] = *it;
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace vellumar
