#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace vellumar {

// What a second start hands to the running instance.
struct Handover {
  std::vector<std::string> args;
  std::string working_directory;
};

enum class InstanceRole { Primary, Secondary };

// The per-user folder for the guard, private to the user: on POSIX systems
// $XDG_RUNTIME_DIR/<app_id>, or /tmp/<app_id>-<uid> when there is none; created with mode 0700
// and refused when another user owns it or others may write to it.
Result<std::filesystem::path> runtime_directory(std::string_view app_id);

// Keeps one instance per user: the first start holds a lock in `directory` and listens there
// for hand-overs; a later start sends its Handover and learns it is Secondary. Hand-overs from
// another user are refused.
class SingleInstanceGuard {
 public:
  explicit SingleInstanceGuard(std::filesystem::path directory);
  // Stops listening and releases the lock.
  ~SingleInstanceGuard();

  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // Primary: the lock is held and `on_handover` runs (on the listening thread) for each later
  // start. Secondary: `handover` was delivered to the running instance.
  Result<InstanceRole> start(const Handover& handover, std::function<void(Handover)> on_handover);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vellumar
