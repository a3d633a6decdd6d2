#include "runtime/os/service_notifier.h"

#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime/os/process.h"

namespace bbstime {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

/// Sets `address` to `name` and gives its length, or 0 where the name is none the
/// manager uses: an absolute path, or '@' and an abstract name; it must fit sun_path.
socklen_t setSocketAddress(sockaddr_un& address, const std::string& name) {
  address.sun_family = AF_UNIX;
  const bool abstract = !name.empty() && name[0] == '@';
  if (!abstract && (name.empty() || name[0] != '/')) return 0;
  // A path carries its terminator; an abstract name is exactly its bytes after a zero.
  const std::size_t length = abstract ? name.size() : name.size() + 1;
  if (length > sizeof address.sun_path || name.size() < 2) return 0;
  std::memcpy(address.sun_path, name.data(), name.size());
  if (abstract) address.sun_path[0] = '\0';
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
}

std::string monotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long micros = static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
  return std::to_string(micros);
}

}  // namespace

ServiceEnvironment ServiceEnvironment::ofProcess() {
  return {variable("NOTIFY_SOCKET"), variable("WATCHDOG_USEC"), variable("WATCHDOG_PID")};
}

ServiceNotifier::ServiceNotifier(const ServiceEnvironment& environment) {
  if (!environment.notifySocket) return;
  addressLength_ = setSocketAddress(address_, *environment.notifySocket);
  if (addressLength_ == 0) return;
  fd_ = clearOfStandardStreams(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd_ < 0) return;
  // The watchdog is the manager's, so it counts only where there is a manager to ping.
  watchdog_ = parseWatchdogInterval(environment.watchdogUsec, environment.watchdogPid, getpid());
}

ServiceNotifier::~ServiceNotifier() {
  if (fd_ >= 0) close(fd_);
}

void ServiceNotifier::send(std::string_view message) {
  if (fd_ < 0) return;
  // Addressed anew each time, so a manager that re-created its socket still hears us; a
  // full queue drops the datagram rather than hold up the clock.
  [[maybe_unused]] const ssize_t sent =
      sendto(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&address_), addressLength_);
}

void ServiceNotifier::ready() {
  send("READY=1");
}

void ServiceNotifier::status(const ByteString& line) {
  send("STATUS=" + singleLine(line));
}

void ServiceNotifier::reloading() {
  send("RELOADING=1\nMONOTONIC_USEC=" + monotonicMicroseconds());
}

void ServiceNotifier::stopping() {
  send("STOPPING=1");
}

void ServiceNotifier::alive() {
  if (watchdog_) send("WATCHDOG=1");
}

}  // namespace bbstime
