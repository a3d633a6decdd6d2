/// The fixed lines of the status screen, drawn once at start-up around the two time
/// lines. Leaves the colours at 13 on black.
#pragma once

#include "config/settings.h"
#include "runtime/console.h"

namespace bbstime {

void drawStatusScreen(Console& console, const Settings& settings);

}  // namespace bbstime
