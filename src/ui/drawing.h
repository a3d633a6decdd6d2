/// What a run draws on the console: the status screen (the fixed lines drawn once at
/// start-up, and the two time lines the clock loop draws, the live time at each pass and
/// the stamped time at each stamping) and the two screens a run can end on, the problem
/// screen, shown instead of the status screen when a stamped copy's length differs from
/// its template's (display mode 9, seven texts, then a key), and the error report. Every
/// row, column and colour of them is here.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/console/console.h"
#include "runtime/service_status.h"
#include "runtime/signal_requests.h"

namespace bbstime {

/// The credit block: the heading on row 11 from column 35, the lines on rows 12-15
/// from column 33; each fits on its row.
inline constexpr char creditHeading[] = "Keeps Your Screens On Time";
inline constexpr const char* creditLines[] = {
    "Stamps the local time into your BBS screens",
    "at the interval set in TIME.INI.",
    "Each stamped copy is rewritten in place",
    "from its template, at the same length.",
};

/// The fixed lines around the two time lines. Leaves the colours at light magenta on
/// black.
void drawStatusScreen(Console& console, const Settings& settings);
/// Row 17 from column 30: "Actual Time: " and the time, in light magenta.
void drawLiveTime(Console& console, const ByteString& timeText);
/// Row 18 from column 30: "Screen Time: " and the time, in light red.
void drawStampedTime(Console& console, const ByteString& timeText);

/// Draws the screen and returns after any key, at once when standard input has ended,
/// or when `signals` asks the end; the caller ends the program. While it waits,
/// `status` hears alive() at least every half watchdog interval.
void showProblemScreen(Console& console, ServiceStatus& status, const SignalRequests& signals);
/// The error report: the start-up display again, attribute 7, a line end, then
/// "Error" and the code (and the location when known) with no line end after it.
void writeErrorReport(Console& console, ErrorCode code, std::uint32_t location);

}  // namespace bbstime
