/// The program on the real system, the one place that builds its os/ parts, and one
/// bbstime per board: a run or --once takes the board's lock before it reads a file,
/// and a second one ends at once with exitStatus::boardInUse; --check takes no lock.
#pragma once

#include "driver/command_line.h"

namespace bbstime {

/// The whole program in `mode` on the real terminal, clock and file system (--once and
/// --check take no terminal; a run and --once hold the board lock to the end); the exit
/// status.
int runProgramOnBoard(RunMode mode);

}  // namespace bbstime
