#include "runtime/os/system_clock.h"

#include <ctime>

namespace bbstime {

namespace {
constexpr long nanosPerHundredth = 10'000'000;
}

ClockReading SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  ClockReading reading;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  // A leap second shows as 59, so the text never reads :60.
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  reading.hundredths = static_cast<int>(ts.tv_nsec / nanosPerHundredth);
  return reading;
}

int SystemClock::millisecondsToNextHundredth() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  long remaining = nanosPerHundredth - ts.tv_nsec % nanosPerHundredth;
  int millis = static_cast<int>((remaining + 999'999) / 1'000'000);
  return millis < 1 ? 1 : (millis > 10 ? 10 : millis);
}

}  // namespace bbstime
