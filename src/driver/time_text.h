/// The time of day as every text shows it: the clock rounded to the second, then
/// written as the eight bytes of a TimeText, 24-hour ("14:35   ") or 12-hour
/// ("02:35 PM").
#pragma once

#include <chrono>
#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/clock.h"

namespace bbstime {

/// A reading rounded to the nearest second (half a second up), carried into the minute
/// and the hour: hour 0-23, minute 0-59, second 0-59.
struct RoundedTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const RoundedTime&) const = default;
};

RoundedTime roundedTime(const ClockReading& reading);
/// The eight bytes of the time text.
ByteString timeText(const RoundedTime& time, bool twentyFourHour);
/// "HH:MM", the 24-hour minute whatever the board's form.
ByteString minuteText(const RoundedTime& time);

/// From the reading to the next moment at which the shown time can change: the next
/// hh:mm:59.50, where the half-second rounding turns the minute; from there on, the
/// next whole minute when the zone's offset changes there or `clock` cannot tell, else
/// the hh:mm:59.50 after it. Never zero.
std::chrono::nanoseconds untilTimeTextCanChange(Clock& clock, const ClockReading& reading);

/// What moved the local time between two passes' readings other than its running on:
/// a step of the system clock, a resume from suspend, a new UTC offset. Slewing, which
/// moves the clock by far less than a second a minute, is none.
struct ClockEvent {
  bool happened = false;
  /// A step of 10 s or more, in nanoseconds (forward positive); 0 for none.
  std::int64_t step = 0;
};
ClockEvent clockEventBetween(const ClockReading& before, const ClockReading& after);
/// "the clock stepped forward 3 h 2 min; every copy stamped again": the step in its two
/// largest units of d, h, min and s, a unit of 0 left out.
ByteString clockStepText(std::int64_t step);

}  // namespace bbstime
