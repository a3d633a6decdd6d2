/// The spine of the program: the start-up sequence and the clock loop.
/// runProgram owns the one ProgramState of a run and is the only place that catches
/// a raised error or the normal end.
#pragma once

#include <cstdint>

#include "driver/command_line.h"
#include "driver/program_state.h"
#include "runtime/byte_string.h"
#include "runtime/clock.h"
#include "runtime/console/console.h"
#include "runtime/diagnostics.h"
#include "runtime/files/file_service.h"
#include "runtime/output_sink.h"

namespace bbstime {

class StampTrace;

/// What the program runs on; the real system or test doubles.
struct Services {
  Console& console;
  Clock& clock;
  FileService& files;
  /// Takes the log line of an error report and of the problem screen; none when null.
  Diagnostics* log = nullptr;
  /// Takes the report line as a plain line in a run that shows no screen (--once).
  OutputSink* reportOutput = nullptr;
  /// Told of each stamping of the clock loop (a benchmark's switch); none when null.
  StampTrace* stampTrace = nullptr;
};

/// The whole program on the real terminal, clock and file system; the exit status.
/// takeSignals has run before it.
/// RunMode::once takes no terminal: its console is shown nowhere.
int runProgram(RunMode mode = RunMode::clock);
/// The whole program on `services`: start-up, then the clock loop (RunMode::once: one
/// stamping, and a mismatch ends at once without the problem screen), the end; the exit
/// status. Does not hand the terminal back; the owner of the services does that.
int runProgram(Services& services, RunMode mode = RunMode::clock);
/// Runs passes until the program ends (always by throwing ProgramEnd or RaisedError).
[[noreturn]] void runClockLoop(ProgramState& state, Services& services);
/// The error report: the start-up display again, attribute 7, a line end, then
/// "Error" and the code (and the location when known) with no line end after it.
void writeErrorReport(Console& console, ErrorCode code, std::uint32_t location);
/// Row 17 from column 30: "Actual Time: " and the time, in colour 13.
void drawLiveTime(Console& console, const ByteString& timeText);

}  // namespace bbstime
