/// The words a stamping leaves outside the screen: the service manager's status line
/// ("Stamped 100 copies at 14:35; next at 14:40") and the journal's info line
/// ("stamped 100 copies at 14:35"). Times are the shown minute in the 24-hour form,
/// whatever TIME.INI's format, so a log reads the same for every board.
#pragma once

#include <cstddef>

#include "driver/schedule.h"
#include "runtime/byte_string.h"

namespace bbstime {

/// "Stamped 100 copies at 14:35; next at 14:40".
ByteString stampedStatusLine(std::size_t copies, const RoundedTime& time, const Schedule& schedule);
/// "stamped 100 copies at 14:35".
ByteString stampedLogLine(std::size_t copies, const RoundedTime& time);

}  // namespace bbstime
