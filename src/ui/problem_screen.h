/// The problem screen shown instead of the status screen when a stamped copy's
/// length differs from its template's: display mode 9, seven texts, then a key.
#pragma once

#include "runtime/console/console.h"

namespace bbstime {

/// Draws the screen and returns after any key, at once when standard input has ended,
/// or when the key source reports a stop request; the caller ends the program.
void showProblemScreen(Console& console);

}  // namespace bbstime
