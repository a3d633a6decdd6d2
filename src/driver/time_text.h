/// The time-of-day text: the clock rounded to the second and written as the eight
/// bytes of a TimeText, 24-hour ("14:35   ") or 12-hour ("02:35 PM").
#pragma once

#include <chrono>

#include "runtime/byte_string.h"
#include "runtime/clock.h"

namespace bbstime {

struct FormattedTime {
  ByteString timeText;    // always 8 bytes
  ByteString minuteText;  // ":" and the two minute digits
};

/// From the reading to the next moment at which the shown time can change: the next
/// hh:mm:59.50 (where the half-second rounding turns the minute) or, from there on,
/// the next whole minute (where a zone offset changes). Never zero.
std::chrono::nanoseconds untilTimeTextCanChange(const ClockReading& reading);
/// HH:MM:SS of the reading, rounded to the nearest second (half a second up).
ByteString clockText(const ClockReading& reading);
/// Whether `timeFormat` asks for the 24-hour form ("MILITARY"); any other word gives the
/// 12-hour one.
bool militaryTime(const ByteString& timeFormat);
FormattedTime formatTimeText(const ClockReading& reading, const ByteString& timeFormat);
FormattedTime formatTimeText(Clock& clock, const ByteString& timeFormat);

}  // namespace bbstime
