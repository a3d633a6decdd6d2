/// The words a stamping leaves outside the screen: the service manager's status line
/// ("Stamped 100 copies at 14:35; next at 14:40") and the journal's info line
/// ("stamped 100 copies at 14:35"). Times are the shown minute in the 24-hour form,
/// whatever TIME.INI's format, so a log reads the same for every board.
#pragma once

#include <cstddef>

#include "runtime/byte_string.h"
#include "runtime/clock.h"

namespace bbstime {

/// "HH:MM" of the minute the reading shows (rounded as the time text is).
ByteString shownMinute(const ClockReading& reading);
/// "HH:MM" of the next minute after the reading's shown one that `interval`'s schedule
/// stamps.
ByteString nextStampingMinute(const ClockReading& reading, const ByteString& interval);
/// "Stamped 100 copies at 14:35; next at 14:40".
ByteString stampedStatusLine(std::size_t copies, const ClockReading& reading,
                             const ByteString& interval);
/// "stamped 100 copies at 14:35".
ByteString stampedLogLine(std::size_t copies, const ClockReading& reading);

}  // namespace bbstime
