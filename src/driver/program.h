/// The spine of a run on the services it is given: the start-up sequence, the clock
/// loop (or --once's one stamping) and the end. runProgram owns the run's one
/// ProgramState; what it raises or ends with is caught in runCaught (runtime/errors.h).
#pragma once

#include "driver/command_line.h"
#include "driver/services.h"

namespace bbstime {

/// The whole program on `services`: start-up, then the clock loop (RunMode::once: one
/// stamping, and a mismatch ends at once without the problem screen), the end; the exit
/// status. Does not hand the terminal back; the owner of the services does that.
int runProgram(Services& services, RunMode mode = RunMode::clock);

}  // namespace bbstime
