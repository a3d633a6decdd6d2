/// ServiceNotifier: the ServiceStatus of a service manager's notification socket
/// (NOTIFY_SOCKET, a datagram AF_UNIX socket at a path or, with a leading '@', in the
/// abstract namespace). Without the variable it opens nothing and sends nothing; a
/// datagram that cannot be sent is dropped, never waited on and never an error.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/service_status.h"

namespace bbstime {

/// The variables the manager sets; nullopt for one that is not set.
struct ServiceEnvironment {
  std::optional<std::string> notifySocket;
  std::optional<std::string> watchdogUsec;
  std::optional<std::string> watchdogPid;

  /// NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID of this process.
  static ServiceEnvironment ofProcess();
};

class ServiceNotifier : public ServiceStatus {
 public:
  explicit ServiceNotifier(const ServiceEnvironment& environment = ServiceEnvironment::ofProcess());
  ~ServiceNotifier() override;
  ServiceNotifier(const ServiceNotifier&) = delete;
  ServiceNotifier& operator=(const ServiceNotifier&) = delete;

  void ready() override;
  void status(const ByteString& line) override;
  /// RELOADING=1 with MONOTONIC_USEC, the manager's way to tell this reload from an
  /// older one.
  void reloading() override;
  void stopping() override;
  void alive() override;
  std::optional<std::chrono::nanoseconds> watchdogInterval() const override { return watchdog_; }

 private:
  void send(std::string_view message);

  int fd_ = -1;
  sockaddr_un address_{};
  socklen_t addressLength_ = 0;
  std::optional<std::chrono::nanoseconds> watchdog_;
};

}  // namespace bbstime
