/*
 * Decides from the settings how often the clock loop may stamp, and words what a stamping reports.
 * The gate and the announced next time both work from the same Schedule, the gate on the minute of
 * the hour and the next time on the minute of the day.
 */
#include "driver/schedule.h"

#include <string>

#include "driver/time_text.h"

namespace bbstime {

namespace {

ByteString copiesText(std::size_t copies) {
  return std::to_string(copies) + (copies == 1 ? " copy" : " copies");
}

/// The next minute after `time`'s that the schedule stamps.
RoundedTime nextStampingMinute(const Schedule& schedule, const RoundedTime& time) {
  constexpr int minutesPerDay = 24 * 60;
  // The schedule counts minutes within the hour, and 60 is a multiple of every step.
  const int next =
      ((time.hour * 60 + time.minute) / schedule.minutes + 1) * schedule.minutes % minutesPerDay;
  // For 23:55 and a step of 10: 1435 / 10 is 143, the next multiple is 1440, and the remainder
  // makes it 0, so 00:00.
  return RoundedTime{next / 60, next % 60, 0};
}

}  // namespace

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
  // True for every pass within such a minute; the caller's comparison with the last stamped text
  // keeps it to one stamping.
  return time.minute % schedule.minutes == 0;
}

ByteString stampedStatusLine(std::size_t copies, const RoundedTime& time,
                             const Schedule& schedule) {
  return "Stamped " + copiesText(copies) + " at " + minuteText(time) + "; next at " +
         minuteText(nextStampingMinute(schedule, time));
}

ByteString stampedLogLine(std::size_t copies, const RoundedTime& time) {
  return "stamped " + copiesText(copies) + " at " + minuteText(time);
}

}  // namespace bbstime
