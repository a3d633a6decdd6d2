#include "driver/program.h"

#include <new>

#include "driver/schedule.h"
#include "driver/time_text.h"
#include "runtime/console/keys.h"
#include "runtime/console/no_terminal.h"
#include "runtime/console/quit_keys.h"
#include "runtime/errors.h"
#include "runtime/os/fd_sink.h"
#include "runtime/os/posix_file_system.h"
#include "runtime/os/process.h"
#include "runtime/os/stamp_trace.h"
#include "runtime/os/standard_error.h"
#include "runtime/os/system_clock.h"
#include "runtime/os/terminal.h"
#include "screens/stamping.h"
#include "ui/problem_screen.h"
#include "ui/status_screen.h"

namespace bbstime {

namespace {

// Keys that keep coming are taken one per pass, at most this often: a flood on
// standard input costs a bounded share of a processor.
constexpr std::chrono::milliseconds keyPassSpacing(10);

/// Enough for a full template set and its stamped texts, asked for before anything
/// else happens.
constexpr std::size_t requiredMemory = 8u << 20;

void writeLog(const Services& services, const ByteString& what) {
  if (services.log != nullptr) services.log->write(what);
}

void runStartUp(ProgramState& state, Services& services, RunMode mode) {
  Console& console = services.console;
  console.startConsole();
  state.fiveMinuteMarks = fiveMinuteMarksText;
  state.tenMinuteMarks = tenMinuteMarksText;
  state.firstPass = 1;
  console.clearScreen();
  const KeptListings keptListings(services.files);
  state.settings = readSettings(services.files);
  state.templates = loadTemplates(services.files, state.settings);
  SizeMismatch mismatch;
  state.sizeMismatch = checkSizes(services.files, state.settings, state.templates, &mismatch);
  if (state.sizeMismatch != 0) {
    writeLog(services, mismatchText(mismatch) + ": nothing stamped");
    // No screen to show and nobody to press a key.
    if (mode == RunMode::once) endProgram(exitStatus::problemScreen);
    showProblemScreen(console, services.files);
  }
  drawStatusScreen(console, state.settings);
  probeLoginFile(services.files);
}

/// The first pass's stamping, whatever the schedule, and the end.
[[noreturn]] void stampOnce(ProgramState& state, Services& services) {
  FormattedTime now = formatTimeText(services.clock, state.settings.timeFormat);
  state.timeText = std::move(now.timeText);
  state.minuteText = std::move(now.minuteText);
  stampAll(state.timeText, state.settings, state.templates, state.lastStamped, services.console,
           services.files);
  endProgram(exitStatus::normal);
}

/// The report on the screen, the log line, and the plain report line where no screen
/// shows it; the exit status.
int reportError(const Services& services, const RaisedError& raised) {
  writeErrorReport(services.console, raised.code(), raised.location());
  if (services.reportOutput != nullptr) {
    services.reportOutput->write(errorReportText(raised.code(), raised.location()) + "\n");
  }
  writeLog(services, errorDiagnosticText(raised));
  return raised.code();
}

/// The first step of the normal end: a failure stops the closing and is not reported.
void closeFilesQuietly(FileService& files) {
  try {
    files.closeAllFiles();
  } catch (const RaisedError&) {
  }
}

}  // namespace

void writeErrorReport(Console& console, ErrorCode code, std::uint32_t location) {
  console.restoreDisplay();
  console.resetConsole();
  console.endLine();
  console.printText(errorReportText(code, location));
}

void drawLiveTime(Console& console, const ByteString& timeText) {
  console.moveCursor(17, 30);
  console.setColors(13);
  console.printText("Actual Time: ");
  console.printText(timeText);
  console.endLine();
}

void runClockLoop(ProgramState& state, Services& services) {
  Console& console = services.console;
  QuitKeys quitKeys;
  for (;;) {
    if (stopRequested()) endProgram(exitStatus::normal);
    const ClockReading reading = services.clock.now();
    FormattedTime now = formatTimeText(reading, state.settings.timeFormat);
    state.timeText = std::move(now.timeText);
    state.minuteText = std::move(now.minuteText);
    state.keyText = console.pollKey();
    if (quitKeys.ends(state.keyText)) endProgram(exitStatus::normal);
    drawLiveTime(console, state.timeText);
    if (scheduleAllows(state) && state.timeText != state.lastStamped) {
      stampAll(state.timeText, state.settings, state.templates, state.lastStamped, console,
               services.files);
      if (services.stampTrace != nullptr) services.stampTrace->stamped(reading.systemTime);
    }
    console.flush();
    // Until a key, a signal, a clock step or the moment the time text can change, a
    // pass would show and write exactly what this one did.
    WaitLimit limit;
    limit.timeout = untilTimeTextCanChange(reading);
    limit.since = reading.systemTime;
    if (!state.keyText.empty()) limit.keyHoldOff = keyPassSpacing;
    console.waitForEvent(limit);
  }
}

int runProgram(Services& services, RunMode mode) {
  Console& console = services.console;
  int status = exitStatus::normal;
  try {
    ProgramState state;
    runStartUp(state, services, mode);
    if (services.stampTrace != nullptr) services.stampTrace->startUpEnded();
    if (mode == RunMode::once) stampOnce(state, services);
    runClockLoop(state, services);
  } catch (const ProgramEnd& end) {
    status = end.exitStatus();
  } catch (const RaisedError& raised) {
    status = reportError(services, raised);
  } catch (const std::bad_alloc&) {
    // Memory that ran out where no raise could place it: 7 with no location.
    status = reportError(services, RaisedError(error::outOfMemory, 0));
  }
  closeFilesQuietly(services.files);
  console.restoreDisplay();
  console.flush();
  console.finish();
  return status;
}

int runProgram(RunMode mode) {
  // A run without a screen has nothing to keep clean on a terminal.
  StandardErrorLog log(mode == RunMode::once);
  if (!memoryAvailable(requiredMemory)) {
    writeStartUpRefusal("Program too big");
    log.diagnostics().write("Program too big: the memory it needs cannot be had");
    return exitStatus::programTooBig;
  }
  SystemClock clock;
  PosixFileSystem fileSystem;
  FileService files(fileSystem);
  if (mode == RunMode::once) {
    NoView view;
    NoKeys keys;
    Console console(view, keys);
    FdSink standardOutput(standardOutputFd);
    Services services{console, clock, files, &log.diagnostics(), &standardOutput};
    return runProgram(services, mode);
  }
  SystemTerminal terminal;
  Console console(terminal.view(), terminal.keys());
  StampTrace trace;
  Services services{console, clock, files, &log.diagnostics()};
  if (trace.enabled()) services.stampTrace = &trace;
  const int status = runProgram(services, mode);
  terminal.handBack();
  return status;
}

}  // namespace bbstime
