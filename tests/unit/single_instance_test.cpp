/*
 * Checks SingleInstanceGuard. The first start in a folder becomes the primary instance: it holds a
 * lock file and listens on a Unix socket there. Later starts connect to that socket, hand over
 * their arguments and working directory, and return as secondaries. The tests send hand-overs
 * alongside malformed, silent and foreign clients, and check that the listener keeps serving and
 * that the lock descriptor is close-on-exec. They also check that runtime_directory picks a
 * private folder under XDG_RUNTIME_DIR or in /tmp.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The non-ASCII file name checks that hand-overs carry UTF-8 text unchanged.
const Handover second_start = {{"vellumar", "--flag", "nöte.json"}, "/home/user/Documents"};

// Collects the hand-overs a first instance receives on its listener thread.
class Inbox {
 public:
  // The callback captures this. The guards in each test are locals and end before the fixture's
  // inbox_, so the Inbox outlives any listener calling it.
  std::function<void(Handover)> receiver() {
    return [this](Handover handover) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(handover));
      // Wakes wait_for, which checks the count again under the lock.
      arrived_.notify_all();
    };
  }

  // The hand-overs received so far, once there are at least `count`; nullopt on timeout.
  std::optional<std::vector<Handover>> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate form handles hand-overs that came before the wait began, as well as spurious
    // wakeups.
    if (!arrived_.wait_for(lock, 10s, [&] { return received_.size() >= count; })) {
      return std::nullopt;
    }
    // Returns a copy taken under the lock, so the listener may keep appending afterwards.
    return received_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Handover> received_;
};

void expect_same(const Handover& actual, const Handover& expected) {
  EXPECT_EQ(actual.args, expected.args);
  EXPECT_EQ(actual.working_directory, expected.working_directory);
}

// A client that talks to the socket directly, as a foreign or broken program would.
class RawClient {
 public:
  explicit RawClient(const fs::path& socket_path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size - 1 bytes leaves the last byte at the zero set by `{}`, so even a path
    // that is too long stays terminated.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
    // If socket() failed, fd_ is -1 and connect fails too, so connected_ is then false.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~RawClient() { close(fd_); }

  bool connected() const { return connected_; }
  // The listener may drop an oversized message midway; what it did not read is lost.
  void send_all(std::string_view message) {
    while (!message.empty()) {
      // MSG_NOSIGNAL makes send on a socket the listener has closed return an error instead of
      // raising SIGPIPE, which would kill the test process.
      const ssize_t sent = send(fd_, message.data(), message.size(), MSG_NOSIGNAL);
      // Stops on an error or when nothing was sent, leaving the rest unsent.
      if (sent <= 0) return;
      message.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

class SingleInstanceTest : public testing::Test {
 protected:
  fs::path socket_path() const { return directory_ / "instance.sock"; }

  test_support::TempFolder temp_{"vellumar-instance"};
  const fs::path directory_ = temp_.path();
  Inbox inbox_;
};

TEST_F(SingleInstanceTest, SecondStartHandsOverToTheFirst) {
  SingleInstanceGuard first(directory_);
  auto first_role = first.start({{"vellumar"}, "/"}, inbox_.receiver());
  ASSERT_TRUE(first_role.has_value()) << first_role.error();
  EXPECT_EQ(*first_role, InstanceRole::Primary);

  SingleInstanceGuard second(directory_);
  // The second start must hand over and return, so its own callback never runs.
  auto second_role = second.start(second_start, [](Handover) { FAIL() << "not the first"; });
  ASSERT_TRUE(second_role.has_value()) << second_role.error();
  EXPECT_EQ(*second_role, InstanceRole::Secondary);

  auto received = inbox_.wait_for(1);
  ASSERT_TRUE(received.has_value());
  ASSERT_EQ(received->size(), 1u);
  expect_same(received->front(), second_start);
}

TEST_F(SingleInstanceTest, NextStartIsFirstAgainOnceTheFirstHasEnded) {
  {
    SingleInstanceGuard first(directory_);
    ASSERT_EQ(first.start(second_start, inbox_.receiver()), InstanceRole::Primary);
  }
  // Ending the primary removes its socket file.
  EXPECT_FALSE(fs::exists(socket_path()));

  SingleInstanceGuard next(directory_);
  ASSERT_EQ(next.start(second_start, inbox_.receiver()), InstanceRole::Primary);
  SingleInstanceGuard after(directory_);
  ASSERT_EQ(after.start(second_start, [](Handover) {}), InstanceRole::Secondary);
  EXPECT_TRUE(inbox_.wait_for(1).has_value());
}

TEST_F(SingleInstanceTest, StaleSocketFileIsReplaced) {
  // A regular file sits at the socket path with nobody listening; the first start must replace it.
  std::ofstream(socket_path()) << "left behind by a crash";
  SingleInstanceGuard first(directory_);
  ASSERT_EQ(first.start({}, inbox_.receiver()), InstanceRole::Primary);
  SingleInstanceGuard second(directory_);
  ASSERT_EQ(second.start(second_start, [](Handover) {}), InstanceRole::Secondary);
  EXPECT_TRUE(inbox_.wait_for(1).has_value());
}

TEST_F(SingleInstanceTest, MalformedMessagesAreDroppedAndLaterHandOversStillArrive) {
  SingleInstanceGuard first(directory_);
  ASSERT_EQ(first.start({}, inbox_.receiver()), InstanceRole::Primary);

  // Each is wrong in one way: empty, not JSON, not an object, args not an array, a non-string
  // argument, no cwd, a numeric cwd, and a message of over a megabyte.
  const std::vector<std::string> malformed = {
      "",
      "not json",
      "[\"vellumar\"]",
      R"({"args": "vellumar", "cwd": "/"})",
      R"({"args": ["vellumar", 1], "cwd": "/"})",
      R"({"args": ["vellumar"]})",
      R"({"args": ["vellumar"], "cwd": 7})",
      R"({"args": [], "cwd": ")" + std::string(1024 * 1024, 'x') + "\"}",
  };
  for (const auto& message : malformed) {
    // Each client closes at the end of its iteration, which ends its message.
    RawClient client(socket_path());
    ASSERT_TRUE(client.connected());
    client.send_all(message);
  }

  SingleInstanceGuard second(directory_);
  ASSERT_EQ(second.start(second_start, [](Handover) {}), InstanceRole::Secondary);
  auto received = inbox_.wait_for(1);
  ASSERT_TRUE(received.has_value());
  ASSERT_EQ(received->size(), 1u);
  // Exactly one hand-over arrived, so none of the malformed messages was passed on.
  expect_same(received->front(), second_start);
}

TEST_F(SingleInstanceTest, SilentClientDoesNotBlockLaterHandOvers) {
  SingleInstanceGuard first(directory_);
  ASSERT_EQ(first.start({}, inbox_.receiver()), InstanceRole::Primary);
  // Stays connected and sends nothing for the whole test; the listener must still serve the second
  // start.
  RawClient silent(socket_path());
  ASSERT_TRUE(silent.connected());

  SingleInstanceGuard second(directory_);
  ASSERT_EQ(second.start(second_start, [](Handover) {}), InstanceRole::Secondary);
  auto received = inbox_.wait_for(1);
  ASSERT_TRUE(received.has_value());
  expect_same(received->front(), second_start);
}

TEST_F(SingleInstanceTest, HandOversFromAnotherUserAreDropped) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  SingleInstanceGuard first(directory_);
  ASSERT_EQ(first.start({}, inbox_.receiver()), InstanceRole::Primary);
  // Open the way for the other user, so that only the peer check stands between.
  chmod(directory_.c_str(), 0711);
  chmod(socket_path().c_str(), 0666);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path().c_str(), sizeof(address.sun_path) - 1);
  const std::string foreign = R"({"args": ["foreign"], "cwd": "/"})";
  // The child becomes another user and sends a well-formed hand-over that must not arrive.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool connected = setuid(65534) == 0 &&
                           connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // The listener may already have hung up on this peer, so a failed send proves nothing.
    if (connected) send(fd, foreign.data(), foreign.size(), MSG_NOSIGNAL);
    // _exit skips the test framework's teardown in the child; the exit code tells the parent
    // whether the connection was made.
    _exit(connected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A failure here means the setup did not work, not that the guard let the message through.
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user could not reach the socket";

  SingleInstanceGuard second(directory_);
  ASSERT_EQ(second.start(second_start, [](Handover) {}), InstanceRole::Secondary);
  auto received = inbox_.wait_for(1);
  ASSERT_TRUE(received.has_value());
  // Only the second start's hand-over came, so the foreign one was dropped.
  ASSERT_EQ(received->size(), 1u);
  expect_same(received->front(), second_start);
}

TEST_F(SingleInstanceTest, LockHeldWithoutListenerIsAnError) {
  // Holds the lock as a primary would, but nothing listens, so the guard can neither lead nor hand
  // over and reports an error.
  const int holder = open((directory_ / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  SingleInstanceGuard guard(directory_);
  EXPECT_FALSE(guard.start(second_start, [](Handover) {}).has_value());
  close(holder);
}

TEST_F(SingleInstanceTest, LockIsNotInheritedByLaterPrograms) {
  SingleInstanceGuard first(directory_);
  ASSERT_EQ(first.start({}, inbox_.receiver()), InstanceRole::Primary);
  int lock_descriptors = 0;
  // Each entry in /proc/self/fd is a link to an open file; this counts those that lead to the lock
  // file.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // The error_code overload skips entries that fail to resolve, such as the iterator's own
    // descriptor, instead of throwing.
    if (fs::read_symlink(entry.path(), error) != directory_ / "instance.lock") continue;
    ++lock_descriptors;
    const int fd = std::stoi(entry.path().filename().string());
    // FD_CLOEXEC closes the descriptor on exec, so programs started later do not keep holding the
    // lock.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(lock_descriptors, 1);
}

// Sets XDG_RUNTIME_DIR for one test and restores it afterwards.
class RuntimeDirEnvironment {
 public:
  explicit RuntimeDirEnvironment(const char* value) {
    // saved_ stays empty when the variable was unset, so the destructor unsets it again.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    if (value != nullptr) {
      setenv("XDG_RUNTIME_DIR", value, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  ~RuntimeDirEnvironment() {
    if (saved_) {
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  std::optional<std::string> saved_;
};

fs::perms permissions_of(const fs::path& path) {
  // Keeps only the nine read, write and execute bits, dropping set-uid, set-gid and sticky bits.
  return fs::symlink_status(path).permissions() & fs::perms::all;
}

TEST_F(SingleInstanceTest, RuntimeDirectoryIsCreatedPrivateUnderXdgRuntimeDir) {
  RuntimeDirEnvironment environment(directory_.c_str());
  auto runtime = runtime_directory("org.example.app");
  ASSERT_TRUE(runtime.has_value()) << runtime.error();
  EXPECT_EQ(*runtime, directory_ / "org.example.app");
  EXPECT_EQ(permissions_of(*runtime), fs::perms::owner_all);
  // A second call on the folder that now exists gives the same path.
  EXPECT_EQ(runtime_directory("org.example.app"), runtime);
}

TEST_F(SingleInstanceTest, RuntimeDirectoryFallsBackToTmpWithoutAnAbsoluteXdgRuntimeDir) {
  const std::string app_id = "vellumar-test-" + std::to_string(getpid());
  // The fallback is /tmp/<app_id>-<uid>; the process id in app_id keeps parallel runs apart.
  const fs::path expected = fs::path("/tmp") / (app_id + "-" + std::to_string(getuid()));
  // Unset, empty and relative values all count as having no usable XDG_RUNTIME_DIR.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/run"}) {
    SCOPED_TRACE(value == nullptr ? "unset" : value);
    RuntimeDirEnvironment environment(value);
    auto runtime = runtime_directory(app_id);
    ASSERT_TRUE(runtime.has_value()) << runtime.error();
    EXPECT_EQ(*runtime, expected);
    EXPECT_EQ(permissions_of(expected), fs::perms::owner_all);
    // Removed so that each value is tested creating the folder from nothing.
    fs::remove(expected);
  }
}

TEST_F(SingleInstanceTest, RuntimeDirectoryRefusesUnsafePlaces) {
  RuntimeDirEnvironment environment(directory_.c_str());
  fs::create_directory(directory_ / "group-writable");
  chmod((directory_ / "group-writable").c_str(), 0770);
  fs::create_directory(directory_ / "world-writable");
  // 0703 makes the folder writable by others only.
  chmod((directory_ / "world-writable").c_str(), 0703);
  std::ofstream(directory_ / "plain-file") << "";
  fs::create_directory(directory_ / "private");
  chmod((directory_ / "private").c_str(), 0700);
  fs::create_directory_symlink(directory_ / "private", directory_ / "link");

  // Each name is an entry that exists but is not a private folder owned by this user: too open,
  // not a folder, or a link.
  for (const char* app_id : {"group-writable", "world-writable", "plain-file", "link"}) {
    SCOPED_TRACE(app_id);
    EXPECT_FALSE(runtime_directory(app_id).has_value());
  }
  // The same checks accept an existing folder with 0700.
  EXPECT_TRUE(runtime_directory("private").has_value());
}

TEST_F(SingleInstanceTest, RuntimeDirectoryRefusesAFolderOfAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  RuntimeDirEnvironment environment(directory_.c_str());
  fs::create_directory(directory_ / "foreign");
  chmod((directory_ / "foreign").c_str(), 0700);
  // The folder now belongs to another user id while keeping its private mode.
  ASSERT_EQ(chown((directory_ / "foreign").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(runtime_directory("foreign").has_value());
}

}  // namespace
}  // namespace vellumar
