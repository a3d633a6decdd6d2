/*
 * Turns clock readings into the shown time, works out how long that text can stand, and tells a
 * moved clock from a running one. The text functions take a RoundedTime, so roundedTime comes
 * first; untilTimeTextCanChange uses the same rounding to judge whether the next minute brings
 * anything new. Nothing is kept between calls.
 */
#include "driver/time_text.h"

#include <optional>
#include <string>

namespace bbstime {

namespace {

// `value` must be 0-99; a larger one would give a first character past '9'.
void appendTwoDigits(ByteString& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

RoundedTime roundedTime(const ClockReading& reading) {
  RoundedTime time{reading.hour, reading.minute, reading.second};
  // The second is raised only from 50 hundredths on, by the short-circuit. 23:59:59.50 carries all
  // the way to 00:00:00, and no date is kept.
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
  // Hours 0 and 12 both show as 12: 00:05 is "12:05 AM", 12:05 is "12:05 PM".
  appendTwoDigits(text, time.hour % 12 == 0 ? 12 : time.hour % 12);
  text += ':';
  appendTwoDigits(text, time.minute);
  text += time.hour < 12 ? " AM" : " PM";
  return text;
}

std::chrono::nanoseconds untilTimeTextCanChange(Clock& clock, const ClockReading& reading) {
  using std::chrono::milliseconds;
  const std::chrono::nanoseconds intoMinute =
      milliseconds(reading.second * 1000 + reading.hundredths * 10) +
      std::chrono::nanoseconds(reading.nanoseconds);
  const milliseconds roundingTurn(59'500);
  const milliseconds minute(60'000);
  // At 20.25 s into the minute the wait is 39.25 s.
  if (intoMinute < roundingTurn) return roundingTurn - intoMinute;
  const std::chrono::nanoseconds toMinute = minute - intoMinute;
  const std::optional<ClockReading> then = clock.readingAt(reading.systemTime + toMinute.count());
  // The rounding has turned the text already: only a new offset changes it there.
  if (then && roundedTime(*then) == roundedTime(reading)) return toMinute + roundingTurn;
  return toMinute;
}

ClockEvent clockEventBetween(const ClockReading& before, const ClockReading& after) {
  constexpr std::int64_t second = 1'000'000'000;
  ClockEvent event;
  const auto counted = [](const ClockReading& r) {
    return r.systemTime != 0 && r.bootTime != 0 && r.steadyTime != 0;
  };
  // A zero in any of the three clocks leaves only the offset comparison below.
  if (counted(before) && counted(after)) {
    // The boot-time clock runs on through a suspend as the system clock does, and is
    // never set.
    const std::int64_t step =
        (after.systemTime - after.bootTime) - (before.systemTime - before.bootTime);
    if (step >= 10 * second || step <= -10 * second) event.step = step;
    const std::int64_t suspended =
        (after.bootTime - after.steadyTime) - (before.bootTime - before.steadyTime);
    event.happened = event.step != 0 || suspended >= second;
  }
  event.happened = event.happened || after.utcOffset != before.utcOffset;
  return event;
}

ByteString clockStepText(std::int64_t step) {
  struct Unit {
    std::int64_t seconds;
    const char* name;
  };
  constexpr Unit units[] = {{86'400, " d"}, {3'600, " h"}, {60, " min"}, {1, " s"}};
  std::int64_t left = (step < 0 ? -step : step) / 1'000'000'000;
  ByteString text = step < 0 ? "the clock stepped back" : "the clock stepped forward";
  int shown = 0;
  for (const Unit& unit : units) {
    const std::int64_t count = left / unit.seconds;
    left %= unit.seconds;
    // The two largest units; once the first is shown, the next one is the last.
    if (shown > 0 || count > 0) ++shown;
    if (count > 0 && shown <= 2) {
      text += ' ';
      text += std::to_string(count);
      text += unit.name;
    }
  }
  text += "; every copy stamped again";
  return text;
}

}  // namespace bbstime
