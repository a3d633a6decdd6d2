/*
 * Words the two reports of a stamping from a clock reading. Both take the minute from clockText,
 * so they share its rounding; it is turned into a minute of the day for the arithmetic and back
 * into HH:MM for the text. The next time comes from the schedule's own stampingMinutes, so the
 * status line follows the step the clock loop uses.
 */
#include "driver/stamping_report.h"

#include <string>

#include "driver/schedule.h"
#include "driver/time_text.h"

namespace bbstime {

namespace {

constexpr int minutesPerDay = 24 * 60;

int shownMinuteOfDay(const ClockReading& reading) {
  const ByteString text = clockText(reading);  // HH:MM:SS, rounded to the second
  const int hour = (text[0] - '0') * 10 + (text[1] - '0');
  const int minute = (text[3] - '0') * 10 + (text[4] - '0');
  // The remainder keeps the result within 0 to 1439: an hour of 24 would count as 0.
  return (hour * 60 + minute) % minutesPerDay;
}

ByteString minuteText(int minuteOfDay) {
  const int hour = minuteOfDay / 60;
  const int minute = minuteOfDay % 60;
  ByteString text = "00:00";
  text[0] = static_cast<char>('0' + hour / 10);
  text[1] = static_cast<char>('0' + hour % 10);
  text[3] = static_cast<char>('0' + minute / 10);
  text[4] = static_cast<char>('0' + minute % 10);
  return text;
}

ByteString copiesText(std::size_t copies) {
  return std::to_string(copies) + (copies == 1 ? " copy" : " copies");
}

}  // namespace

ByteString shownMinute(const ClockReading& reading) {
  return minuteText(shownMinuteOfDay(reading));
}

// A minute already on a step gives the following one: 14:35 with "FIVE" is minute 875, (875 / 5 +
// 1) * 5 is 880, so 14:40. At 23:55 the sum is 1440, which wraps to 00:00.
ByteString nextStampingMinute(const ClockReading& reading, const ByteString& interval) {
  const int step = stampingMinutes(interval);
  const int minute = shownMinuteOfDay(reading);
  // The schedule counts minutes within the hour, and 60 is a multiple of every step.
  return minuteText((minute / step + 1) * step % minutesPerDay);
}

ByteString stampedStatusLine(std::size_t copies, const ClockReading& reading,
                             const ByteString& interval) {
  return "Stamped " + copiesText(copies) + " at " + shownMinute(reading) + "; next at " +
         nextStampingMinute(reading, interval);
}

ByteString stampedLogLine(std::size_t copies, const ClockReading& reading) {
  return "stamped " + copiesText(copies) + " at " + shownMinute(reading);
}

}  // namespace bbstime
