/*
 * Turns a clock reading into the text shown for it and tells how long that text can stand. Both
 * formatTimeText overloads end in clockText, whose HH:MM:SS result is then cut up by position, so
 * the rounding carry is settled before the 12-hour or 24-hour form is chosen. The wait uses the
 * same half-second threshold as clockText, so the two must change together.
 */
#include "driver/time_text.h"

namespace bbstime {

namespace {

void appendTwoDigits(ByteString& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

ByteString clockText(const ClockReading& reading) {
  int hour = reading.hour;
  int minute = reading.minute;
  int second = reading.second;
  // The carry can run through every field: 23:59:59.50 becomes 00:00:00.
  if (reading.hundredths >= 50) {
    if (++second > 59) {
      second = 0;
      if (++minute > 59) {
        minute = 0;
        if (++hour > 23) hour = 0;
      }
    }
  }
  ByteString text;
  appendTwoDigits(text, hour);
  text += ':';
  appendTwoDigits(text, minute);
  text += ':';
  appendTwoDigits(text, second);
  return text;
}

std::chrono::nanoseconds untilTimeTextCanChange(const ClockReading& reading) {
  using std::chrono::milliseconds;
  const std::chrono::nanoseconds intoMinute =
      milliseconds(reading.second * 1000 + reading.hundredths * 10) +
      std::chrono::nanoseconds(reading.nanoseconds);
  const milliseconds roundingTurn(59'500);
  const milliseconds minute(60'000);
  // At second 10.25 this is 59,500 - 10,250 = 49,250 ms.
  return (intoMinute < roundingTurn ? roundingTurn : minute) - intoMinute;
}

bool militaryTime(const ByteString& timeFormat) {
  return timeFormat == "MILITARY";
}

FormattedTime formatTimeText(const ClockReading& reading, const ByteString& timeFormat) {
  const ByteString clock = clockText(reading);
  FormattedTime result;
  result.minuteText = clock.substr(2, 3);
  if (militaryTime(timeFormat)) {
    result.timeText = clock.substr(0, 5) + "   ";
    return result;
  }
  const int hour = (clock[0] - '0') * 10 + (clock[1] - '0');
  // Hours 0 and 12 both show as 12.
  appendTwoDigits(result.timeText, hour % 12 == 0 ? 12 : hour % 12);
  result.timeText += result.minuteText;
  result.timeText += hour < 12 ? " AM" : " PM";
  return result;
}

FormattedTime formatTimeText(Clock& clock, const ByteString& timeFormat) {
  return formatTimeText(clock.now(), timeFormat);
}

}  // namespace bbstime
