#include "driver/program.h"

#include <new>

#include "driver/reload.h"
#include "driver/schedule.h"
#include "driver/skipped_names.h"
#include "driver/stamping_report.h"
#include "driver/start_up.h"
#include "driver/time_text.h"
#include "runtime/console/keys.h"
#include "runtime/console/no_terminal.h"
#include "runtime/console/quit_keys.h"
#include "runtime/errors.h"
#include "runtime/os/fd_sink.h"
#include "runtime/os/posix_file_system.h"
#include "runtime/os/posix_process_facts.h"
#include "runtime/os/process.h"
#include "runtime/os/service_notifier.h"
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

/// What a stamping leaves outside the screen: the manager's status and the journal's line.
void reportStamping(const Services& services, const ProgramState& state, std::size_t copies,
                    const RoundedTime& time) {
  statusOf(services).status(stampedStatusLine(copies, time, state.schedule));
  if (services.log != nullptr) services.log->note(stampedLogLine(copies, time));
}

/// The console, the start-up sequence and the status screen; a length mismatch shows
/// the problem screen (none in a run without a screen) and ends the program.
void startRun(ProgramState& state, Services& services, RunMode mode) {
  Console& console = services.console;
  console.startConsole();
  state.firstPass = true;
  console.clearScreen();
  StartUpSet set;
  runStartUp(
      services.files, set,
      [&](const StartUpSet& agreed) { drawStatusScreen(console, agreed.settings); }, services.stop);
  state.settings = std::move(set.settings);
  state.templates = std::move(set.templates);
  state.schedule = scheduleOf(state.settings);
  warnOfSkippedNames(services.log, services.files, state.settings);
  if (!set.mismatch) return;
  const ByteString line = mismatchText(*set.mismatch) + ": nothing stamped";
  writeLog(services, line);
  statusOf(services).status(line);
  // No screen to show and nobody to press a key.
  if (mode == RunMode::once) endProgram(exitStatus::problemScreen);
  endWithProblemScreen(console, services.files, services.serviceStatus);
}

/// The first pass's stamping, whatever the schedule; the program ends after it.
void stampOnce(ProgramState& state, Services& services) {
  const RoundedTime time = roundedTime(services.clock.now());
  const std::size_t copies =
      stampAndShow(timeText(time, state.schedule.twentyFourHour), state.settings, state.templates,
                   state.lastStamped, services.console, services.files);
  reportStamping(services, state, copies, time);
}

/// The report on the screen, the log line, and the plain report line where no screen
/// shows it.
void reportError(const Services& services, const RaisedError& raised) {
  writeErrorReport(services.console, raised.code(), raised.location());
  if (services.reportOutput != nullptr) {
    services.reportOutput->write(errorReportText(raised.code(), raised.location()) + "\n");
  }
  const ByteString line = errorDiagnosticText(raised);
  writeLog(services, line);
  statusOf(services).status(line);
}

}  // namespace

void writeErrorReport(Console& console, ErrorCode code, std::uint32_t location) {
  console.restoreDisplay();
  console.resetConsole();
  console.endLine();
  console.printText(errorReportText(code, location));
}

ServiceStatus& statusOf(const Services& services) {
  // It keeps nothing, so one serves every run.
  static NoServiceStatus nobody;
  if (services.serviceStatus != nullptr) return *services.serviceStatus;
  return nobody;
}

std::size_t stampAndShow(const ByteString& timeText, const Settings& settings,
                         TemplateSet& templates, ByteString& lastStamped, Console& console,
                         FileService& files) {
  // The slots are the placeholder's width; the time formatter makes no other length.
  if (timeText.size() != placeholderText.size()) raiseError(error::internalFailure);
  drawStampedTime(console, timeText);
  lastStamped = timeText;
  return stampAll(timeText, settings, templates, files);
}

void endWithProblemScreen(Console& console, FileService& files, ServiceStatus* status) {
  showProblemScreen(console, status);
  files.closeAllFiles();
  endProgram(exitStatus::problemScreen);
}

void runClockLoop(ProgramState& state, Services& services) {
  Console& console = services.console;
  ServiceStatus& status = statusOf(services);
  QuitKeys quitKeys;
  for (;;) {
    if (stopRequested()) endProgram(exitStatus::normal);
    if (takeReloadRequest()) reloadSet(state, services);
    const ClockReading reading = services.clock.now();
    const RoundedTime time = roundedTime(reading);
    const ByteString shown = timeText(time, state.schedule.twentyFourHour);
    const ByteString key = console.pollKey();
    if (quitKeys.ends(key)) endProgram(exitStatus::normal);
    drawLiveTime(console, shown);
    if (scheduleAllows(state.schedule, time, state.firstPass) && shown != state.lastStamped) {
      const std::size_t copies = stampAndShow(shown, state.settings, state.templates,
                                              state.lastStamped, console, services.files);
      if (services.stampTrace != nullptr) services.stampTrace->stamped(reading.systemTime);
      reportStamping(services, state, copies, time);
    }
    console.flush();
    status.alive();
    // Until a key, a signal, a clock step or the moment the time text can change, a
    // pass would show and write exactly what this one did; a watchdog wants a ping sooner.
    WaitLimit limit;
    limit.timeout =
        watchdogBoundedTimeout(untilTimeTextCanChange(reading), status.watchdogInterval());
    limit.since = reading.systemTime;
    if (!key.empty()) limit.keyHoldOff = keyPassSpacing;
    console.waitForEvent(limit);
  }
}

int runCaught(const std::function<void()>& body,
              const std::function<void(const RaisedError&)>& onError) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.exitStatus();
  } catch (const RaisedError& raised) {
    onError(raised);
    return raised.code();
  } catch (const std::bad_alloc&) {
    const RaisedError unplaced(error::outOfMemory, 0);
    onError(unplaced);
    return unplaced.code();
  }
  return exitStatus::normal;
}

int runProgram(Services& services, RunMode mode) {
  Console& console = services.console;
  const int status = runCaught(
      [&] {
        ProgramState state;
        startRun(state, services, mode);
        if (services.stampTrace != nullptr) services.stampTrace->startUpEnded();
        statusOf(services).ready();
        // A body that returns takes the normal end too, with nothing to unwind.
        if (mode == RunMode::once) return stampOnce(state, services);
        runClockLoop(state, services);
      },
      [&](const RaisedError& raised) { reportError(services, raised); });
  statusOf(services).stopping();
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
  PosixProcessFacts process;
  FileService files(fileSystem, process);
  // --once tells a manager too: a unit may run it as its job, and its status says what
  // was stamped.
  ServiceNotifier notifier;
  if (mode == RunMode::once) {
    NoView view;
    NoKeys keys;
    Console console(view, keys);
    FdSink standardOutput(standardOutputFd);
    Services services{console, clock, files, &log.diagnostics(), &standardOutput};
    services.serviceStatus = &notifier;
    services.stop.requested = &stopRequested;
    return runProgram(services, mode);
  }
  SystemTerminal terminal;
  Console console(terminal.view(), terminal.keys());
  StampTrace trace;
  Services services{console, clock, files, &log.diagnostics()};
  services.serviceStatus = &notifier;
  services.stop.requested = &stopRequested;
  if (trace.enabled()) services.stampTrace = &trace;
  const int status = runProgram(services, mode);
  terminal.handBack();
  return status;
}

}  // namespace bbstime
