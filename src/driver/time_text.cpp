#include "driver/time_text.h"

namespace bbstime {

namespace {

void appendTwoDigits(ByteString& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

RoundedTime roundedTime(const ClockReading& reading) {
  RoundedTime time{reading.hour, reading.minute, reading.second};
  if (reading.hundredths < 50 || ++time.second < 60) return time;
  time.second = 0;
  if (++time.minute < 60) return time;
  time.minute = 0;
  time.hour = (time.hour + 1) % 24;
  return time;
}

ByteString minuteText(const RoundedTime& time) {
  ByteString text;
  appendTwoDigits(text, time.hour);
  text += ':';
  appendTwoDigits(text, time.minute);
  return text;
}

ByteString timeText(const RoundedTime& time, bool twentyFourHour) {
  if (twentyFourHour) return minuteText(time) + "   ";
  ByteString text;
  appendTwoDigits(text, time.hour % 12 == 0 ? 12 : time.hour % 12);
  text += ':';
  appendTwoDigits(text, time.minute);
  text += time.hour < 12 ? " AM" : " PM";
  return text;
}

std::chrono::nanoseconds untilTimeTextCanChange(const ClockReading& reading) {
  using std::chrono::milliseconds;
  const std::chrono::nanoseconds intoMinute =
      milliseconds(reading.second * 1000 + reading.hundredths * 10) +
      std::chrono::nanoseconds(reading.nanoseconds);
  const milliseconds roundingTurn(59'500);
  const milliseconds minute(60'000);
  return (intoMinute < roundingTurn ? roundingTurn : minute) - intoMinute;
}

}  // namespace bbstime
