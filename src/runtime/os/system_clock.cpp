#include "runtime/os/system_clock.h"

#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "runtime/os/process.h"

namespace bbstime {

namespace {
constexpr long nanosPerHundredth = 10'000'000;
constexpr std::int64_t nanosPerSecond = 1'000'000'000;

std::int64_t nanosecondsOf(const timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * nanosPerSecond + ts.tv_nsec;
}

// The file the C library takes the zone from when TZ is not set.
constexpr const char* hostZoneFile = "/etc/localtime";

SystemClock::ZoneFileIdentity identityOf(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return {};
  SystemClock::ZoneFileIdentity identity;
  identity.present = true;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.size = static_cast<std::int64_t>(status.st_size);
  identity.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  identity.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  return identity;
}

/// Loads the host's zone whatever the C library thinks of the file: tzset alone skips
/// a file whose device, inode and modification second it has seen, so a zone that
/// comes from no file is taken in between. The environment is as before on return.
void loadHostZone() {
  setenv("TZ", "UTC0", 1);
  tzset();
  unsetenv("TZ");
  tzset();
}

/// `systemTime` (CLOCK_REALTIME nanoseconds) as local time in the zone loaded now.
ClockReading localReading(std::int64_t systemTime) {
  const time_t seconds = static_cast<time_t>(systemTime / nanosPerSecond);
  const auto nanos = static_cast<long>(systemTime % nanosPerSecond);
  tm local{};
  localtime_r(&seconds, &local);
  ClockReading reading;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  // A leap second shows as 59, so the text never reads :60.
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  reading.hundredths = static_cast<int>(nanos / nanosPerHundredth);
  reading.nanoseconds = static_cast<int>(nanos % nanosPerHundredth);
  reading.utcOffset = static_cast<int>(local.tm_gmtoff);
  reading.systemTime = systemTime;
  return reading;
}

}  // namespace

SystemClock::SystemClock() : followsHostZone_(std::getenv("TZ") == nullptr), rereadDue_(true) {
  // TZ as it stands now, as the first localtime_r of a process would take it.
  if (!followsHostZone_) tzset();
}

void SystemClock::rereadZone() {
  rereadDue_ = followsHostZone_;
}

void SystemClock::followHostZone() {
  // The file is looked at before it is loaded: a change in between is seen next time.
  const ZoneFileIdentity seen = identityOf(hostZoneFile);
  if (!rereadDue_ && seen == zoneFile_) return;
  zoneFile_ = seen;
  rereadDue_ = false;
  loadHostZone();
}

std::int64_t realtimeNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return nanosecondsOf(now);
}

ClockReading SystemClock::now() {
  if (followsHostZone_) followHostZone();
  timespec steady{};
  timespec boot{};
  clock_gettime(CLOCK_MONOTONIC, &steady);
  clock_gettime(CLOCK_BOOTTIME, &boot);
  ClockReading reading = localReading(realtimeNanoseconds());
  reading.bootTime = nanosecondsOf(boot);
  reading.steadyTime = nanosecondsOf(steady);
  return reading;
}

std::optional<ClockReading> SystemClock::readingAt(std::int64_t systemTime) {
  return localReading(systemTime);
}

ClockAlarm::ClockAlarm() {
  fd_ = clearOfStandardStreams(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK));
}

ClockAlarm::~ClockAlarm() {
  if (fd_ >= 0) close(fd_);
}

bool ClockAlarm::arm(std::chrono::nanoseconds after, std::int64_t since) {
  if (fd_ < 0) return false;
  const std::int64_t present = realtimeNanoseconds();
  // A clock set back since the reading (too early for the alarm to notice) would push
  // the moment out by the whole step; counting from the present bounds it.
  if (since == 0 || since > present) since = present;
  // A moment already past rings at once; 0 would disarm the timer instead.
  const std::int64_t at = since + std::max<std::int64_t>(after.count(), 1);
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(at / nanosPerSecond);
  when.it_value.tv_nsec = static_cast<long>(at % nanosPerSecond);
  if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) == 0) {
    return true;
  }
  close(fd_);
  fd_ = -1;
  return false;
}

bool ClockAlarm::take() {
  if (fd_ < 0) return false;
  // The expiry count, or ECANCELED after a step; either way the ring is taken.
  std::uint64_t expiries = 0;
  return read(fd_, &expiries, sizeof expiries) < 0 && errno == ECANCELED;
}

}  // namespace bbstime
