/// A reload, asked for by a signal and done at a pass boundary: the new set loaded once
/// and what its start would do tried on a dry run, and only then done for real, so a
/// set that would fail changes nothing and the old one stays in force. A reload ends
/// the program only when a stop is asked meanwhile.
#pragma once

namespace bbstime {

struct ProgramState;
struct Services;

/// Tells the service manager of the reload, takes the host's zone anew, and loads and
/// tries the new set. When it would start: what a start creates is made, the set is
/// adopted, its status screen drawn, and the next pass stamps every copy. When it would
/// fail (an error, a length mismatch): nothing is written, the old set and screen stay,
/// and one log line says why. Either way the manager then hears that the program is
/// ready again.
void reloadSet(ProgramState& state, Services& services);

}  // namespace bbstime
