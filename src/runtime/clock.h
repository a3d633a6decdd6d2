/// The time of day, behind an interface so tests can script any reading.
#pragma once

#include <cstdint>
#include <optional>

namespace bbstime {

/// Local time of day: hour 0-23, minute 0-59, second 0-59, hundredths 0-99.
struct ClockReading {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  /// Nanoseconds past the hundredth, 0-9,999,999: lets a wait end on the moment.
  int nanoseconds = 0;
  /// Seconds east of UTC that the zone gives at this moment.
  int utcOffset = 0;
  /// The system clock's own reading behind it (CLOCK_REALTIME nanoseconds), so a wait
  /// can count from the very moment of the reading; 0 for a clock that has none.
  std::int64_t systemTime = 0;
  /// At the same moment, the time since boot with (bootTime) and without (steadyTime)
  /// the time spent suspended, in nanoseconds: a step of the system clock moves it away
  /// from bootTime, a resume moves bootTime away from steadyTime. 0 when none.
  std::int64_t bootTime = 0;
  std::int64_t steadyTime = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading now() = 0;
  /// What a reading at `systemTime` will say in the zone followed now; nothing from a
  /// clock that cannot tell.
  virtual std::optional<ClockReading> readingAt(std::int64_t /*systemTime*/) { return {}; }
  /// Takes the host's time zone anew at the next reading, changed or not (a reload).
  virtual void rereadZone() {}
};

}  // namespace bbstime
