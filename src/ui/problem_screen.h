/// The problem screen shown instead of the status screen when a stamped copy's
/// length differs from its template's: display mode 9, seven texts, a key, the end.
#pragma once

#include "runtime/console/console.h"
#include "runtime/files/file_service.h"

namespace bbstime {

/// Never returns: ends the program with exitStatus::problemScreen after any key, at
/// once when standard input has ended, or on a termination signal.
[[noreturn]] void showProblemScreen(Console& console, FileService& files);

}  // namespace bbstime
