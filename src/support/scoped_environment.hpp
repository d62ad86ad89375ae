#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumar {

// Sets environment variables for as long as it lives, then gives each back the value it had
// before, or removes it when it had none. Adding a variable may move the whole environment, which
// a thread reading it at that moment would not survive: create it while no other thread reads
// the environment. Giving values back only replaces or removes entries in place.
class ScopedEnvironment {
 public:
  using Values = std::vector<std::pair<std::string, std::string>>;

  explicit ScopedEnvironment(const Values& values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};

}  // namespace vellumar
