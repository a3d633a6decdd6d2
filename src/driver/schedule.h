/// The update schedule, decided once from TIME.INI when a set is adopted: the minutes
/// from one stamping to the next ("ONE" 1, "FIVE" 5, any other word 10) and the form of
/// the time text ("MILITARY" the 24-hour one, any other word the 12-hour one).
#pragma once

#include "config/settings.h"
#include "driver/time_text.h"

namespace bbstime {

struct Schedule {
  int minutes = 10;
  bool twentyFourHour = false;
};

Schedule scheduleOf(const Settings& settings);
/// Whether a pass at `time` may go on to the change test: every minute for a
/// one-minute schedule (`firstPass` untouched), else the first pass (clearing
/// `firstPass`) and then the minutes divisible by the schedule's.
bool scheduleAllows(const Schedule& schedule, const RoundedTime& time, bool& firstPass);
/// The next minute after `time`'s that the schedule stamps.
RoundedTime nextStampingMinute(const Schedule& schedule, const RoundedTime& time);

}  // namespace bbstime
