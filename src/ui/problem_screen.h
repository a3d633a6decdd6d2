/// The two screens a run can end on: the problem screen, shown instead of the status
/// screen when a stamped copy's length differs from its template's (display mode 9,
/// seven texts, then a key), and the error report.
#pragma once

#include <cstdint>

#include "runtime/console/console.h"
#include "runtime/service_status.h"
#include "runtime/signal_requests.h"

namespace bbstime {

/// Draws the screen and returns after any key, at once when standard input has ended,
/// or when `signals` asks the end; the caller ends the program. While it waits,
/// `status` hears alive() at least every half watchdog interval.
void showProblemScreen(Console& console, ServiceStatus& status, const SignalRequests& signals);
/// The error report: the start-up display again, attribute 7, a line end, then
/// "Error" and the code (and the location when known) with no line end after it.
void writeErrorReport(Console& console, ErrorCode code, std::uint32_t location);

}  // namespace bbstime
