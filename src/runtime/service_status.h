/// ServiceStatus: what the program tells a service manager about itself (ready, what
/// it did, reloading, stopping, alive), and what the manager hands over: the watchdog
/// interval it asked for, the journal's stream. Telling is best effort: no call ever
/// fails or raises.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/byte_string.h"

namespace bbstime {

class ServiceStatus {
 public:
  virtual ~ServiceStatus() = default;
  /// Start-up (or a reload) is done and the program is doing its job.
  virtual void ready() = 0;
  /// One line for the manager's status display, as singleLine makes it.
  virtual void status(const ByteString& line) = 0;
  /// A reload begins; ready() follows when it is over, whatever its outcome.
  virtual void reloading() = 0;
  /// The normal end has begun.
  virtual void stopping() = 0;
  /// The program is alive: a watchdog ping. Does nothing when no watchdog is armed,
  /// so the clock loop may call it at every pass.
  virtual void alive() = 0;
  /// How often the manager wants alive() at the latest; nullopt: no watchdog.
  virtual std::optional<std::chrono::nanoseconds> watchdogInterval() const = 0;
};

/// For a run that no manager watches (and for tests): tells nothing, no watchdog.
class NoServiceStatus : public ServiceStatus {
 public:
  void ready() override {}
  void status(const ByteString&) override {}
  void reloading() override {}
  void stopping() override {}
  void alive() override {}
  std::optional<std::chrono::nanoseconds> watchdogInterval() const override { return std::nullopt; }
};

/// The timeout of the wait between passes, cut to half the watchdog interval so a
/// ping is never late; with no watchdog the timeout is returned as it is.
std::optional<std::chrono::nanoseconds> watchdogBoundedTimeout(
    std::optional<std::chrono::nanoseconds> timeout,
    std::optional<std::chrono::nanoseconds> watchdogInterval);

/// The watchdog interval a service manager hands over: `usec` (WATCHDOG_USEC) is a
/// positive decimal count of microseconds, not the "infinity" all-ones value; `pid`
/// (WATCHDOG_PID), when given, must be `ownPid`, or the watchdog is another process's.
/// A variable that is not set is nullopt, and so is the answer when no watchdog is ours.
/// An interval under half a second is taken as half a second.
std::optional<std::chrono::nanoseconds> parseWatchdogInterval(
    const std::optional<std::string>& usec, const std::optional<std::string>& pid, long ownPid);

/// Whether JOURNAL_STREAM's value, "device:inode" in decimal, names the file with
/// this device and inode number (the journal sets it for the stream it gave).
bool journalStreamNames(std::string_view value, std::uint64_t device, std::uint64_t inode);

/// The text of a status for the manager: `line` with every line end made a blank, so
/// a file name in it cannot add an assignment of its own, and every other byte outside
/// printable ASCII made '?', as a terminal that is not UTF-8 shows it.
ByteString singleLine(std::string_view line);

}  // namespace bbstime
