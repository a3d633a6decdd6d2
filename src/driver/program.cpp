#include "driver/program.h"

#include <optional>

#include "driver/program_state.h"
#include "driver/reload.h"
#include "driver/schedule.h"
#include "driver/stamping_report.h"
#include "driver/start_up.h"
#include "driver/time_text.h"
#include "runtime/console/keys.h"
#include "runtime/console/quit_keys.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/files/name_lookup.h"
#include "runtime/os/stamp_trace.h"
#include "runtime/service_status.h"
#include "screens/stamping.h"
#include "ui/problem_screen.h"
#include "ui/status_screen.h"

namespace bbstime {

namespace {

// Keys that keep coming are taken one per pass, at most this often: a flood on
// standard input costs a bounded share of a processor.
constexpr std::chrono::milliseconds keyPassSpacing(10);

/// What a stamping leaves outside the screen: the manager's status and the journal's line.
void reportStamping(Services& services, const ProgramState& state, std::size_t copies,
                    const RoundedTime& time) {
  services.status.status(stampedStatusLine(copies, time, state.schedule));
  services.log.note(stampedLogLine(copies, time));
}

/// A stamping as the clock loop makes it: the stamped-time line drawn, the time recorded
/// in `lastStamped`, then every copy written (stampAll); the number of copies written.
std::size_t stampAndShow(const ByteString& timeText, ProgramState& state, Console& console,
                         FileService& files) {
  // The slots are the placeholder's width; the time formatter makes no other length.
  if (timeText.size() != placeholderText.size()) raiseError(error::internalFailure);
  drawStampedTime(console, timeText);
  state.lastStamped = timeText;
  return stampAll(timeText, state.templates, state.copies, files);
}

/// After a step of the system clock, a resume or a new UTC offset the pass stamps every
/// copy, as a first pass does; a step of 10 s or more leaves a line for the log.
void takeClockEvent(ProgramState& state, Services& services, const ClockReading& before,
                    const ClockReading& after, bool clockSet) {
  const ClockEvent event = clockEventBetween(before, after);
  if (!event.happened && !clockSet) return;
  state.firstPass = true;
  state.lastStamped.clear();
  if (event.step != 0) services.log.notice(clockStepText(event.step));
}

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

/// The first pass's stamping, whatever the schedule; the program ends after it.
void stampOnce(ProgramState& state, Services& services) {
  const RoundedTime time = roundedTime(services.clock.now());
  const std::size_t copies = stampAndShow(timeText(time, state.schedule.twentyFourHour), state,
                                          services.console, services.files);
  reportStamping(services, state, copies, time);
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

void runClockLoop(ProgramState& state, Services& services) {
  Console& console = services.console;
  ServiceStatus& status = services.status;
  QuitKeys quitKeys;
  std::optional<ClockReading> last;  // the reading of the pass before
  bool clockSet = false;             // the wait after it saw the system clock set
  for (;;) {
    services.signals.endIfStopAsked();
    if (services.signals.reloadAsked()) reloadSet(state, services);
    const ClockReading reading = services.clock.now();
    if (last) takeClockEvent(state, services, *last, reading, clockSet);
    last = reading;
    const RoundedTime time = roundedTime(reading);
    const ByteString shown = timeText(time, state.schedule.twentyFourHour);
    const ByteString key = console.pollKey();
    if (quitKeys.ends(key)) endProgram(exitStatus::normal);
    drawLiveTime(console, shown);
    if (scheduleAllows(state.schedule, time, state.firstPass) && shown != state.lastStamped) {
      const std::size_t copies = stampAndShow(shown, state, console, services.files);
      services.stampTrace.stamped(reading.systemTime);
      reportStamping(services, state, copies, time);
    }
    console.flush();
    status.alive();
    // Until a key, a signal, a clock step or the moment the time text can change, a
    // pass would show and write exactly what this one did; a watchdog wants a ping sooner.
    WaitLimit limit;
    limit.timeout = watchdogBoundedTimeout(untilTimeTextCanChange(services.clock, reading),
                                           status.watchdogInterval());
    limit.since = reading.systemTime;
    if (!key.empty()) limit.keyHoldOff = keyPassSpacing;
    clockSet = console.waitForEvent(limit);
  }
}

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
