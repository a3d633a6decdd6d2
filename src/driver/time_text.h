/// The time of day as every text shows it: the clock rounded to the second, then
/// written as the eight bytes of a TimeText, 24-hour ("14:35   ") or 12-hour
/// ("02:35 PM").
#pragma once

#include <chrono>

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
/// hh:mm:59.50 (where the half-second rounding turns the minute) or, from there on,
/// the next whole minute (where a zone offset changes). Never zero.
std::chrono::nanoseconds untilTimeTextCanChange(const ClockReading& reading);

}  // namespace bbstime
