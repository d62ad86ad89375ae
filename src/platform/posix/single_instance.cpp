/*
 * Keeps one running instance per user. An exclusive flock on instance.lock in the runtime
 * directory decides the role. The instance that gets the lock becomes Primary: it binds
 * instance.sock, and a listener thread accepts hand-overs (arguments and working directory as
 * JSON) from later starts and passes each to on_handover. A start that cannot get the lock sends
 * its own hand-over and becomes Secondary, retrying until connect_timeout. The expected order is
 * runtime_directory, then constructing the guard, then start once. State's destructor stops the
 * thread through a stop pipe, removes the socket and only then releases the lock.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>

#include "support/error_text.hpp"
#include "support/log.hpp"
#include "support/owned_fd.hpp"

namespace vellumar {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view lock_file_name = "instance.lock";
constexpr std::string_view socket_file_name = "instance.sock";
// One MiB; read_message drops larger hand-overs.
constexpr std::size_t max_message_size = 1024 * 1024;
// How long a connected peer may take to send its hand-over before it is dropped.
constexpr auto client_timeout = 2s;
// How long a second start keeps trying to reach a first one that may still be starting.
constexpr auto connect_timeout = 2s;
constexpr auto retry_interval = 20ms;

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // sun_path must hold the path and its NUL, so a path that would be truncated is refused instead.
  if (text.size() >= sizeof(address.sun_path)) return fail("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

std::string encode_handover(const Handover& handover) {
  const json message = {{"args", handover.args}, {"cwd", handover.working_directory}};
  // Compact output. The replace handler puts U+FFFD in place of invalid UTF-8 in the arguments or
  // directory instead of throwing.
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<Handover> decode_handover(std::string_view text) {
  // With exceptions off, bad text parses to a discarded value, which is not an object, so it
  // yields nullopt.
  const json message = json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  const auto args = message.find("args");
  const auto cwd = message.find("cwd");
  if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) {
    return std::nullopt;
  }
  Handover handover;
  for (const json& arg : *args) {
    // One non-string argument rejects the whole hand-over.
    if (!arg.is_string()) return std::nullopt;
    handover.args.push_back(arg.get<std::string>());
  }
  handover.working_directory = cwd->get<std::string>();
  return handover;
}

Result<void> send_handover(const fs::path& path, std::string_view message) {
  auto address = socket_address(path);
  if (!address) return fail(address.error());
  const OwnedFd peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!peer) return fail(errno_text("could not create a socket"));
  const timeval send_timeout{.tv_sec = 2, .tv_usec = 0};
  // Bounds how long send can block if the primary stops reading; a failure to set the timeout is
  // ignored.
  setsockopt(peer.get(), SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof(send_timeout));
  if (connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return fail(errno_text("could not connect to " + path.string()));
  }
  while (!message.empty()) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE. Partial sends loop on the
    // rest. The end of the message is signalled by closing the socket when `peer` goes out of
    // scope; read_message reads until that EOF.
    const ssize_t sent = send(peer.get(), message.data(), message.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return fail(errno_text("could not send to " + path.string()));
    message.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

bool peer_is_current_user(int peer) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  // SO_PEERCRED gives the uid of the connecting process, compared with this process's real uid.
  return getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == getuid();
}

bool has_event(const pollfd& entry) {
  // Any returned event counts, POLLHUP included. Closing the stop pipe's write end therefore
  // counts as a wake even with no data.
  return entry.revents != 0;
}

// Reads until the peer closes its end. Gives up on a peer that is too slow or sends too much,
// and as soon as the stop pipe `stop_fd` wakes.
Result<std::string> read_message(int peer, int stop_fd) {
  std::string message;
  const auto give_up = Clock::now() + client_timeout;
  char buffer[16 * 1024];
  while (true) {
    // Rounding up keeps a sub-millisecond remainder, such as 0.4 ms, from becoming a 0 ms poll and
    // an early timeout.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
    if (remaining <= 0ms) return fail("dropped a hand-over that took too long");
    pollfd entries[] = {{peer, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(entries, 2, static_cast<int>(remaining.count())) < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text("could not wait for a hand-over"));
    }
    // Stop wins over pending peer data.
    if (has_event(entries[1])) return fail("stopped while reading a hand-over");
    if (!has_event(entries[0])) continue;
    const ssize_t count = read(peer, buffer, sizeof(buffer));
    // The peer socket is non-blocking (accept4 with SOCK_NONBLOCK), so a readiness report with
    // nothing to read gives EAGAIN and loops.
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count < 0) return fail(errno_text("could not read a hand-over"));
    // EOF from the sender closing its end completes the message.
    if (count == 0) return message;
    // Checked before appending, so the buffer never exceeds the limit. Example: with 1048000 bytes
    // held, a 1024-byte read would make 1049024, so the hand-over is dropped.
    if (message.size() + static_cast<std::size_t>(count) > max_message_size) {
      return fail("dropped a hand-over larger than 1 MiB");
    }
    message.append(buffer, static_cast<std::size_t>(count));
  }
}

// Waits up to `timeout` for the stop pipe `stop_fd`; true when it woke.
bool stop_requested_within(int stop_fd, std::chrono::milliseconds timeout) {
  pollfd entry{stop_fd, POLLIN, 0};
  // A timeout and a poll error both return false.
  return poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

Result<fs::path> runtime_directory(std::string_view app_id) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative or unset XDG_RUNTIME_DIR is not used. The fallback is /tmp/<app id>-<uid>, for
  // example /tmp/app-1000.
  const fs::path directory =
      runtime != nullptr && runtime[0] == '/'
          ? fs::path(runtime) / app_id
          : fs::path("/tmp") / (std::string(app_id) + "-" + std::to_string(getuid()));
  // An existing entry is accepted here. The lstat checks below decide whether it is usable.
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(errno_text("could not create " + directory.string()));
  }
  struct stat status {};
  // lstat does not follow links, so a symlink in the directory's place fails the S_ISDIR test.
  if (lstat(directory.c_str(), &status) != 0) {
    return fail(errno_text("could not examine " + directory.string()));
  }
  if (!S_ISDIR(status.st_mode)) return fail(directory.string() + " is not a directory");
  if (status.st_uid != getuid()) return fail(directory.string() + " belongs to another user");
  // Group- or world-writable directories are refused, because others could replace the lock or
  // socket inside.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return fail(directory.string() + " is writable by other users");
  }
  return directory;
}

struct SingleInstanceGuard::State {
  explicit State(fs::path folder) : directory(std::move(folder)) {}
  ~State();

  fs::path socket_path() const { return directory / socket_file_name; }
  Result<void> listen_for_handovers(std::function<void(Handover)> on_handover);
  void accept_handovers(const std::function<void(Handover)>& on_handover) const;

  fs::path directory;
  OwnedFd lock;
  OwnedFd listener_socket;
  OwnedFd stop_reader;
  OwnedFd stop_writer;
  std::thread listener;
};

SingleInstanceGuard::State::~State() {
  // Closing the write end of the stop pipe wakes the listener.
  stop_writer.reset();
  // Joins only after the wake, or join could block forever in poll.
  if (listener.joinable()) listener.join();
  stop_reader.reset();
  // The socket goes before the lock, so it never removes the socket of a later first instance.
  if (listener_socket) {
    listener_socket.reset();
    unlink(socket_path().c_str());
  }
  lock.reset();
}

SingleInstanceGuard::SingleInstanceGuard(fs::path directory)
    : state_(std::make_unique<State>(std::move(directory))) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;

Result<InstanceRole> SingleInstanceGuard::start(const Handover& handover,
                                                std::function<void(Handover)> on_handover) {
  // An open lock means start already ran on this guard.
  if (state_->lock) return fail("the single-instance guard was already started");
  const fs::path lock_path = state_->directory / lock_file_name;
  // O_NOFOLLOW refuses a symlink as the lock. The lock file is never deleted, so every start locks
  // the same inode.
  state_->lock.reset(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!state_->lock) return fail(errno_text("could not open " + lock_path.string()));

  const std::string message = encode_handover(handover);
  const auto give_up = Clock::now() + connect_timeout;
  while (true) {
    // The flock lasts as long as the descriptor and ends when it closes, including when the
    // process dies.
    if (flock(state_->lock.get(), LOCK_EX | LOCK_NB) == 0) {
      auto listening = state_->listen_for_handovers(std::move(on_handover));
      if (!listening) return fail(listening.error());
      return InstanceRole::Primary;
    }
    // EWOULDBLOCK means another instance holds the lock; EINTR just retries.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return fail(errno_text("could not lock " + lock_path.string()));
    }
    // The lock is held: the first instance may still be starting, or may just be ending (then
    // the lock becomes free on a later round).
    auto sent = send_handover(state_->socket_path(), message);
    if (sent) return InstanceRole::Secondary;
    // The deadline is checked only after a failed send, so at least one attempt is always made.
    if (Clock::now() >= give_up) {
      return fail("could not reach the running instance: " + sent.error());
    }
    std::this_thread::sleep_for(retry_interval);
  }
}

Result<void> SingleInstanceGuard::State::listen_for_handovers(
    std::function<void(Handover)> on_handover) {
  const fs::path path = socket_path();
  auto address = socket_address(path);
  if (!address) return fail(address.error());
  // Holding the lock means no primary is using a leftover socket file, so it can be removed; bind
  // would otherwise fail with EADDRINUSE.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    return fail(errno_text("could not remove the stale " + path.string()));
  }
  // Non-blocking, so accept4 returns EAGAIN instead of blocking when a connection vanishes between
  // poll and accept.
  listener_socket.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener_socket) return fail(errno_text("could not create a socket"));
  if (bind(listener_socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) !=
      0) {
    return fail(errno_text("could not bind " + path.string()));
  }
  // Owner-only permissions on the socket; accept_handovers also checks each peer's uid.
  if (chmod(path.c_str(), 0600) != 0) return fail(errno_text("could not protect " + path.string()));
  if (listen(listener_socket.get(), SOMAXCONN) != 0) {
    return fail(errno_text("could not listen on " + path.string()));
  }
  int stop_pipe[2];
  if (pipe2(stop_pipe, O_CLOEXEC) != 0) return fail(errno_text("could not create a pipe"));
  stop_reader.reset(stop_pipe[0]);
  stop_writer.reset(stop_pipe[1]);
  // The thread captures `this`. The destructor joins it before any descriptor it uses is closed.
  listener =
      std::thread([this, on_handover = std::move(on_handover)] { accept_handovers(on_handover); });
  return {};
}

void SingleInstanceGuard::State::accept_handovers(
    const std::function<void(Handover)>& on_handover) const {
  const int stop_fd = stop_reader.get();
  while (true) {
    pollfd entries[] = {{listener_socket.get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    // Waits without a timeout; only a connection or the stop pipe wakes it.
    if (poll(entries, 2, -1) < 0 && errno != EINTR) {
      log::error(errno_text("the hand-over listener stopped"));
      return;
    }
    if (has_event(entries[1])) return;
    if (!has_event(entries[0])) continue;

    const OwnedFd peer(
        accept4(listener_socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer) {
      if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
      log::error(errno_text("could not accept a hand-over"));
      // Other accept errors are logged, then the loop waits 100 ms so it does not spin while still
      // answering a stop.
      if (stop_requested_within(stop_fd, 100ms)) return;
      continue;
    }
    if (!peer_is_current_user(peer.get())) {
      log::debug("ignored a hand-over from another user");
      // The connection is closed unread when `peer` leaves scope.
      continue;
    }
    auto message = read_message(peer.get(), stop_fd);
    if (!message) {
      log::debug(message.error());
      continue;
    }
    auto handover = decode_handover(*message);
    if (!handover) {
      log::debug("ignored a malformed hand-over");
      continue;
    }
    // Runs on the listener thread, one hand-over at a time, while the next connections wait in the
    // backlog.
    on_handover(std::move(*handover));
  }
}

}  // namespace vellumar
