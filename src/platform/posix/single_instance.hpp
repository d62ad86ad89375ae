#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/result.hpp"

namespace vellumar {

// What a second start hands to the running instance.
struct Handover {
  std::vector<std::string> args;
  std::string working_directory;
};

enum class InstanceRole { Primary, Secondary };

// $XDG_RUNTIME_DIR/<app_id>, or /tmp/<app_id>-<uid> when there is none; created with mode 0700
// and refused when another user owns it or others may write to it.
Result<std::filesystem::path> runtime_directory(std::string_view app_id);

// Keeps one instance per user: the first start holds a lock file (flock) in `directory` and
// listens on a Unix socket beside it; a later start sends its Handover there and learns it is
// Secondary. Connections from another user are refused.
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
  std::filesystem::path socket_path() const;
  Result<void> listen_for_handovers(std::function<void(Handover)> on_handover);
  void accept_handovers(const std::function<void(Handover)>& on_handover) const;

  std::filesystem::path directory_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread listener_;
};

}  // namespace vellumar
