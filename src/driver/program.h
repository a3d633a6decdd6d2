/// The spine of the program: the start-up sequence and the clock loop.
/// runProgram owns the one ProgramState of a run and is the only place that catches
/// a raised error or the normal end.
#pragma once

#include <cstdint>
#include <functional>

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

/// Runs `body`, the one place a raised error or the normal end is caught (by runProgram
/// and by --check). Its exit status: normal when it returns, a ProgramEnd's status, or
/// the code of a RaisedError once `onError` has seen it. An allocation that failed where
/// no raise could place it is the RaisedError 7 with no location.
int runCaught(const std::function<void()>& body,
              const std::function<void(const RaisedError&)>& onError);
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
/// A stamping as the clock loop makes it: the stamped-time line drawn, the time recorded
/// in `lastStamped`, then every copy written (stampAll).
void stampAndShow(const ByteString& timeText, const Settings& settings, TemplateSet& templates,
                  ByteString& lastStamped, Console& console, FileService& files);
/// Shows the problem screen, and after its key closes the files and ends the program
/// with exitStatus::problemScreen.
[[noreturn]] void endWithProblemScreen(Console& console, FileService& files);

}  // namespace bbstime
