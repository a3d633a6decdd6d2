/// The fixed lines of the status screen, drawn once at start-up around the two time
/// lines. Leaves the colours at 13 on black.
#pragma once

#include "config/settings.h"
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

void drawStatusScreen(Console& console, const Settings& settings);

}  // namespace bbstime
