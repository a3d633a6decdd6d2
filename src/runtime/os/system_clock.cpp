#include "runtime/os/system_clock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

#include "runtime/os/process.h"

namespace bbstime {

namespace {
constexpr long nanosPerHundredth = 10'000'000;
// The watch only exists to be cancelled; it expires (and is armed again) once a day.
constexpr time_t watchSeconds = time_t{24} * 60 * 60;
}  // namespace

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
  reading.nanoseconds = static_cast<int>(ts.tv_nsec % nanosPerHundredth);
  return reading;
}

ClockStepWatch::ClockStepWatch() {
  fd_ = clearOfStandardStreams(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK));
  if (fd_ >= 0) arm();
}

ClockStepWatch::~ClockStepWatch() {
  if (fd_ >= 0) close(fd_);
}

void ClockStepWatch::arm() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  itimerspec when{};
  when.it_value.tv_sec = now.tv_sec + watchSeconds;
  when.it_value.tv_nsec = now.tv_nsec;
  if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

void ClockStepWatch::rearm() {
  if (fd_ < 0) return;
  // ECANCELED after a step, the expiry count after a day; either way the notice is taken.
  std::uint64_t expiries = 0;
  [[maybe_unused]] const ssize_t got = read(fd_, &expiries, sizeof expiries);
  arm();
}

}  // namespace bbstime
