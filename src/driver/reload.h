/// A reload, asked for by a signal and done at a pass boundary: the start-up sequence
/// again, tried first on a dry run and only then for real, so a set that would fail
/// changes nothing and the old one stays in force. A reload never ends the program.
#pragma once

#include "driver/program.h"
#include "driver/program_state.h"

namespace bbstime {

/// The text the log line of a refused reload ends with.
inline const ByteString reloadRefusedText = "reload refused, the old set stays";

/// Tells the service manager of the reload, takes the host's zone anew, and tries the
/// new set. When it would start: it is loaded for real (creating what a start creates),
/// replaces the old set, the status screen is drawn for it, and the next pass stamps
/// every copy. When it would fail (an error, a length mismatch): nothing is written, the
/// old set and screen stay, and one log line says why. Either way the manager then
/// hears that the program is ready again.
void reloadSet(ProgramState& state, Services& services);

}  // namespace bbstime
