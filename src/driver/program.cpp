#include "driver/program.h"

#include <optional>

#include "driver/clock_loop.h"
#include "driver/program_state.h"
#include "driver/start_up.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/files/name_lookup.h"
#include "runtime/os/stamp_trace.h"
#include "runtime/service_status.h"
#include "ui/drawing.h"

namespace bbstime {

namespace {

/// The console, the start-up sequence and the status screen; a length mismatch shows
/// the problem screen (none in a run without a screen) and ends the program.
void startRun(ProgramState& state, Services& services, RunMode mode) {
  Console& console = services.console;
  console.startConsole();
  console.clearScreen();
  StartUpSet set;
  {
    const KeptListings keptListings(services.files.names());
    // Through the real files: a start creates its missing copies whatever follows.
    loadSet(services.files, set, services.signals);
    if (!set.mismatch) {
      drawStatusScreen(console, set.settings);
      probeLoginFile(services.files);
    }
  }
  const std::optional<SizeMismatch> mismatch = set.mismatch;
  adoptSet(state, services, std::move(set));
  if (!mismatch) return;
  const ByteString line = mismatchText(*mismatch) + ": nothing stamped";
  services.log.write(line);
  services.status.status(line);
  // No screen to show and nobody to press a key.
  if (mode != RunMode::once) {
    showProblemScreen(console, services.status, services.signals);
    services.files.closeAllFiles();
  }
  endProgram(exitStatus::problemScreen);
}

/// The report on the screen, the log line, and the plain report line where no screen
/// shows it.
void reportError(Services& services, const RaisedError& raised) {
  writeErrorReport(services.console, raised.code(), raised.location());
  services.reportOutput.write(errorReportText(raised.code(), raised.location()) + "\n");
  const ByteString line = errorDiagnosticText(raised);
  services.log.write(line);
  services.status.status(line);
}

}  // namespace

int runProgram(Services& services, RunMode mode) {
  Console& console = services.console;
  std::optional<RaisedError> failure;
  const int status = runCaught(
      [&] {
        ProgramState state;
        startRun(state, services, mode);
        services.stampTrace.startUpEnded();
        services.status.ready();
        // A body that returns takes the normal end too, with nothing to unwind.
        if (mode == RunMode::once) return stampOnce(state, services);
        runClockLoop(state, services);
      },
      failure);
  if (failure) reportError(services, *failure);
  services.status.stopping();
  closeFilesQuietly(services.files);
  console.restoreDisplay();
  console.flush();
  console.finish();
  return status;
}

}  // namespace bbstime
