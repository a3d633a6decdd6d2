/*
 * Runs a ServiceNotifier against a datagram socket bound by the test itself and compares the
 * datagrams that arrive with the expected text. tellEverything makes one fixed series of calls and
 * expectEverything checks what came of it, while the number of entries in /proc/self/fd shows
 * whether a notifier opened a socket. Where delivery is expected, the manager's socket is bound
 * before the notifier sends, since a datagram to an address nobody holds is lost. Two tests change
 * the process environment, and do so before they build the notifier that reads it.
 */
#include "runtime/os/service_notifier.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace bbstime {
namespace {

using std::chrono::seconds;

/// A datagram socket standing in for the service manager's, bound to `name` as
/// NOTIFY_SOCKET spells it (a path, or '@' and an abstract name).
class ManagerSocket {
 public:
  explicit ManagerSocket(const std::string& name) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name has to fit in sun_path. The address was zeroed, so a path gets its terminating byte
    // without being given one.
    std::memcpy(address.sun_path, name.data(), name.size());
    // An abstract name is exactly as long as the length says, so a counted zero byte would become
    // part of it; a path counts its terminator. With a two-byte family field, "@ab" gives 2 + 3 =
    // 5 and "/a" gives 2 + 2 + 1 = 5.
    socklen_t length = offsetof(sockaddr_un, sun_path) + name.size();
    if (name[0] == '@') {
      address.sun_path[0] = '\0';
    } else {
      ++length;
    }
    // A failure is kept here instead of reported; the tests assert bound() before they rely on the
    // socket.
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0;
  }
  ~ManagerSocket() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor a second time.
  ManagerSocket(const ManagerSocket&) = delete;
  ManagerSocket& operator=(const ManagerSocket&) = delete;

  bool bound() const { return bound_; }
  /// Every datagram waiting, oldest first.
  std::vector<std::string> received() const {
    std::vector<std::string> messages;
    char buffer[4096];
    for (;;) {
      // MSG_DONTWAIT makes recv fail once the queue is empty, which ends the loop. An empty
      // datagram gives 0 and is kept as an empty message; one longer than the buffer would be cut
      // to 4096 bytes.
      const ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got < 0) return messages;
      messages.emplace_back(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

long long monotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

// The iterator's own descriptor is counted as well, the same in each call, so it is the difference
// between two counts that tells something.
int openDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

void tellEverything(ServiceNotifier& notifier) {
  notifier.ready();
  // The line break would start a second assignment, READY=1, if it were passed on;
  // expectEverything wants it turned into a space.
  notifier.status("Stamped 2 copies at 14:35\nREADY=1");
  notifier.alive();
  notifier.reloading();
  notifier.ready();
  notifier.stopping();
}

/// The manager's view of tellEverything; the reload's moment lies between `before` and `after`.
void expectEverything(const std::vector<std::string>& messages, bool watchdog, long long before,
                      long long after) {
  std::vector<std::string> expected = {"READY=1", "STATUS=Stamped 2 copies at 14:35 READY=1"};
  if (watchdog) expected.emplace_back("WATCHDOG=1");
  // Three more follow: the reload, the second READY=1 and STOPPING=1, so 5 messages without a
  // watchdog and 6 with one. The assertion also guards the index below.
  ASSERT_EQ(messages.size(), expected.size() + 3);
  const std::string reloading = messages[expected.size()];
  // The reload message carries a time that differs from run to run. Its own text goes into the
  // expected list so that the order can be compared whole, and its number is checked apart below.
  expected.push_back(reloading);
  expected.emplace_back("READY=1");
  expected.emplace_back("STOPPING=1");
  EXPECT_EQ(messages, expected);
  const std::string prefix = "RELOADING=1\nMONOTONIC_USEC=";
  ASSERT_EQ(reloading.substr(0, prefix.size()), prefix);
  const long long at = std::stoll(reloading.substr(prefix.size()));
  EXPECT_GE(at, before);
  EXPECT_LE(at, after);
}

TEST(ServiceNotifier, TellsAManagerAtAPathInOrder) {
  const testing::TempDir dir;
  const std::string path = (dir / "notify").string();
  const ManagerSocket manager(path);
  ASSERT_TRUE(manager.bound());
  // Counted after the manager's socket exists, so that the difference below is the notifier's
  // alone.
  const int descriptors = openDescriptors();
  ServiceNotifier notifier(ServiceEnvironment{path, std::nullopt, std::nullopt});
  EXPECT_EQ(openDescriptors(), descriptors + 1);  // its socket
  EXPECT_EQ(notifier.watchdogInterval(), std::nullopt);
  const long long before = monotonicMicros();
  tellEverything(notifier);
  // Whichever argument is evaluated first, the upper bound is read after the last message was
  // sent.
  expectEverything(manager.received(), false, before, monotonicMicros());
}

TEST(ServiceNotifier, TellsAnAbstractManagerAndPingsItsWatchdog) {
  // Abstract names are shared by the whole network namespace; the process number keeps two test
  // runs at once apart.
  const std::string name = "@bbstime-notify-test-" + std::to_string(getpid());
  const ManagerSocket manager(name);
  ASSERT_TRUE(manager.bound());
  ServiceNotifier notifier(
      ServiceEnvironment{name, "20000000", std::to_string(static_cast<long>(getpid()))});
  EXPECT_EQ(notifier.watchdogInterval(), seconds(20));
  const long long before = monotonicMicros();
  tellEverything(notifier);
  expectEverything(manager.received(), true, before, monotonicMicros());
}

TEST(ServiceNotifier, TakesTheProcessEnvironment) {
  const testing::TempDir dir;
  const std::string path = (dir / "notify").string();
  const ManagerSocket manager(path);
  ASSERT_TRUE(manager.bound());
  setenv("NOTIFY_SOCKET", path.c_str(), 1);
  setenv("WATCHDOG_USEC", "3000000", 1);
  // A WATCHDOG_PID naming another process would switch the watchdog off.
  unsetenv("WATCHDOG_PID");
  ServiceNotifier notifier;
  // Cleared before the notifier is used: the interval and both messages below must come from what
  // it took when it was built.
  unsetenv("NOTIFY_SOCKET");
  unsetenv("WATCHDOG_USEC");
  EXPECT_EQ(notifier.watchdogInterval(), seconds(3));
  notifier.alive();
  notifier.ready();
  EXPECT_EQ(manager.received(), (std::vector<std::string>{"WATCHDOG=1", "READY=1"}));
}

TEST(ServiceNotifier, WithoutASocketOpensNothingAndSendsNothing) {
  const testing::TempDir dir;
  const std::string path = (dir / "notify").string();
  const ManagerSocket manager(path);
  ASSERT_TRUE(manager.bound());
  // fromProcess below reads the process environment, so a NOTIFY_SOCKET inherited by the test run
  // has to go first.
  unsetenv("NOTIFY_SOCKET");
  const int descriptors = openDescriptors();
  {
    // A watchdog without a manager to ping is no watchdog: no extra wake-up for it.
    ServiceNotifier notifier(ServiceEnvironment{std::nullopt, "20000000", std::nullopt});
    EXPECT_EQ(notifier.watchdogInterval(), std::nullopt);
    EXPECT_EQ(openDescriptors(), descriptors);
    tellEverything(notifier);
    ServiceNotifier fromProcess;
    EXPECT_EQ(openDescriptors(), descriptors);
    tellEverything(fromProcess);
  }
  EXPECT_TRUE(manager.received().empty());
}

TEST(ServiceNotifier, AnAddressItCannotUseOrReachChangesNothing) {
  const testing::TempDir dir;
  // One byte more than sun_path holds, even without a terminating zero.
  const std::string tooLong = "/" + std::string(sizeof(sockaddr_un::sun_path), 'x');
  for (const std::string& name :
       {std::string(), std::string("relative/notify"), std::string("@"), tooLong}) {
    SCOPED_TRACE(name);
    const int descriptors = openDescriptors();
    // The watchdog value is a good one, so the missing interval below comes from the address
    // alone.
    ServiceNotifier notifier(ServiceEnvironment{name, "20000000", std::nullopt});
    EXPECT_EQ(openDescriptors(), descriptors);  // no socket
    EXPECT_EQ(notifier.watchdogInterval(), std::nullopt);
    tellEverything(notifier);
  }
  // Nobody listens there: every datagram is dropped and the program goes on.
  const int descriptors = openDescriptors();
  ServiceNotifier unheard(ServiceEnvironment{(dir / "gone").string(), std::nullopt, std::nullopt});
  EXPECT_EQ(openDescriptors(), descriptors + 1);  // its socket
  tellEverything(unheard);
}

}  // namespace
}  // namespace bbstime
