/// SystemClock: the real time of day, with the clocks that show a step or a suspend
/// beside it; ClockAlarm: a wake-up at a time of day that also notices a set system
/// clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "runtime/clock.h"

namespace bbstime {

/// CLOCK_REALTIME in nanoseconds, the count ClockReading::systemTime holds.
std::int64_t realtimeNanoseconds();

/// CLOCK_REALTIME through localtime_r, so TZ and faketime are honoured. Without TZ
/// the host's zone is followed: each reading looks once at /etc/localtime (one stat)
/// and, when the file changed (device, inode, size, modification time; a re-pointed
/// link shows as another file), the zone is loaded anew before the time is turned
/// into local time. With TZ set, the zone stays as set and the file is never looked at.
class SystemClock : public Clock {
 public:
  SystemClock();
  /// The monotonic clock, the boot-time clock and the system clock, one after another.
  ClockReading now() override;
  std::optional<ClockReading> readingAt(std::int64_t systemTime) override;
  void rereadZone() override;

  /// What a stat of the zone file says of it; equal when nothing changed.
  struct ZoneFileIdentity {
    bool present = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const ZoneFileIdentity&) const = default;
  };

 private:
  void followHostZone();

  bool followsHostZone_ = false;
  bool rereadDue_ = false;
  ZoneFileIdentity zoneFile_;
};

/// The alarm of the wait between passes: a CLOCK_REALTIME timerfd armed with
/// TFD_TIMER_CANCEL_ON_SET. Its descriptor turns readable when the armed time comes
/// and also when the system clock is set (settimeofday, an NTP step), which a wait
/// for a relative time would not notice. A timer, unlike a poll timeout, ends on its
/// moment (the kernel lets a poll timeout run late by a thousandth of its length).
/// descriptor() is -1 when the system offers none.
class ClockAlarm {
 public:
  ClockAlarm();
  ~ClockAlarm();
  ClockAlarm(const ClockAlarm&) = delete;
  ClockAlarm& operator=(const ClockAlarm&) = delete;

  int descriptor() const { return fd_; }
  /// Rings `after` past `since` (CLOCK_REALTIME nanoseconds; 0: the present reading
  /// of the system clock); false when the alarm could not be set (it is then gone
  /// for good).
  bool arm(std::chrono::nanoseconds after, std::int64_t since = 0);
  /// After the descriptor was readable: takes the ring or the notice of a step; true
  /// for the notice, when the system clock was set.
  bool take();

 private:
  int fd_ = -1;
};

}  // namespace bbstime
