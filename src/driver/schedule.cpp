#include "driver/schedule.h"

namespace bbstime {

Schedule scheduleOf(const Settings& settings) {
  Schedule schedule;
  if (settings.interval == "ONE") schedule.minutes = 1;
  if (settings.interval == "FIVE") schedule.minutes = 5;
  schedule.twentyFourHour = settings.timeFormat == "MILITARY";
  return schedule;
}

bool scheduleAllows(const Schedule& schedule, const RoundedTime& time, bool& firstPass) {
  if (schedule.minutes == 1) return true;
  if (firstPass) {
    firstPass = false;
    return true;
  }
  return time.minute % schedule.minutes == 0;
}

RoundedTime nextStampingMinute(const Schedule& schedule, const RoundedTime& time) {
  constexpr int minutesPerDay = 24 * 60;
  // The schedule counts minutes within the hour, and 60 is a multiple of every step.
  const int next =
      ((time.hour * 60 + time.minute) / schedule.minutes + 1) * schedule.minutes % minutesPerDay;
  return RoundedTime{next / 60, next % 60, 0};
}

}  // namespace bbstime
