/// The time-of-day text: the clock rounded to the second and written as the eight
/// bytes of a TimeText, 24-hour ("14:35   ") or 12-hour ("02:35 PM"), with the small
/// text operations both this and the schedule use.
#pragma once

#include <chrono>
#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/clock.h"
#include "runtime/errors.h"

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
/// The first (leftPart) or last (rightPart) `count` bytes, the whole text when it is
/// shorter. Raises 5 for a negative count.
ByteString leftPart(const ByteString& text, std::int16_t count);
ByteString rightPart(const ByteString& text, std::int16_t count);
/// The decimal number at the start of `text` after blanks, tabs and line feeds; 0 when
/// it holds no digits. An exponent (E, e, D or d) counts only when digits follow it.
/// A value too large for a double gives infinity, one too small gives 0.
double numberValue(const ByteString& text);
/// " 7", " 11.8", " .05", "-2": a sign byte, then 7 significant digits at most (the
/// value cut to 18 digits, then rounded on the 8th), trailing zeros dropped. Values
/// with more than 7 digits before or after the point take the exponent form: one
/// digit, the rest after a point, then E, the sign and two or three digits
/// (" 1E+08", "-2.5E-12"). Raises 6 for a value that is not finite.
ByteString numberText(double value, SourceLocation where = SourceLocation::current());
/// Whether `timeFormat` asks for the 24-hour form ("MILITARY"); any other word gives the
/// 12-hour one.
bool militaryTime(const ByteString& timeFormat);
FormattedTime formatTimeText(const ClockReading& reading, const ByteString& timeFormat);
FormattedTime formatTimeText(Clock& clock, const ByteString& timeFormat);

}  // namespace bbstime
