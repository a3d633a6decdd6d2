/// The status screen: the fixed lines drawn once at start-up, and the two time lines
/// the clock loop draws, the live time at each pass and the stamped time at each
/// stamping. Every row, column and colour of the screen is here.
#pragma once

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/console/console.h"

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

}  // namespace bbstime
