/// The update schedule, decided once from TIME.INI when a set is adopted: the minutes
/// from one stamping to the next ("ONE" 1, "FIVE" 5, any other word 10) and the form of
/// the time text ("MILITARY" the 24-hour one, any other word the 12-hour one). And the
/// words a stamping leaves outside the screen, the service manager's status line and the
/// journal's info line: their times are the shown minute in the 24-hour form, whatever
/// TIME.INI's format, so a log reads the same for every board.
#pragma once

#include <cstddef>

#include "config/settings.h"
#include "runtime/byte_string.h"

namespace bbstime {

struct RoundedTime;

struct Schedule {
  int minutes = 10;
  bool twentyFourHour = false;
};

Schedule scheduleOf(const Settings& settings);
/// Whether a pass at `time` may go on to the change test: every minute for a
/// one-minute schedule (`firstPass` untouched), else the first pass (clearing
/// `firstPass`) and then the minutes divisible by the schedule's.
bool scheduleAllows(const Schedule& schedule, const RoundedTime& time, bool& firstPass);
/// "Stamped 100 copies at 14:35; next at 14:40": the next is the first minute after
/// `time`'s that the schedule stamps.
ByteString stampedStatusLine(std::size_t copies, const RoundedTime& time, const Schedule& schedule);
/// "stamped 100 copies at 14:35".
ByteString stampedLogLine(std::size_t copies, const RoundedTime& time);

}  // namespace bbstime
