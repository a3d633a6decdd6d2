/// The clock loop and --once's one stamping, over a set that runProgram has adopted:
/// each pass reads the clock once, takes at most one key, draws the live time, stamps
/// every copy when the schedule (or a first pass) allows, and waits until something can
/// change.
#pragma once

namespace bbstime {

struct ProgramState;
struct Services;

/// Runs passes until the program ends (always by throwing ProgramEnd or RaisedError).
/// A reload asked for since the last pass is done at the pass boundary (driver/reload.h).
[[noreturn]] void runClockLoop(ProgramState& state, Services& services);
/// The first pass's stamping, whatever the schedule; the program ends after it.
void stampOnce(ProgramState& state, Services& services);

}  // namespace bbstime
