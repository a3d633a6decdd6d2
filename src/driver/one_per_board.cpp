#include "driver/one_per_board.h"

#include "driver/check.h"
#include "driver/program.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/os/board_lock.h"
#include "runtime/os/fd_sink.h"
#include "runtime/os/posix_file_system.h"
#include "runtime/os/process.h"
#include "runtime/os/service_notifier.h"
#include "runtime/os/stamp_trace.h"
#include "runtime/os/standard_error.h"
#include "runtime/os/system_clock.h"
#include "runtime/os/terminal.h"

namespace bbstime {

namespace {

/// What a second instance says: the line on standard output, and the log line's text.
const ByteString boardInUseText = "another bbstime is stamping this board";

/// Enough for a full template set and its stamped texts, asked for before anything
/// else happens.
constexpr std::size_t requiredMemory = 8u << 20;

/// The whole program on the real terminal, clock and file system; the exit status.
/// RunMode::once takes no terminal: its console is shown nowhere.
int runOnTheSystem(RunMode mode) {
  // A run without a screen has nothing to keep clean on a terminal.
  StandardErrorLog log(mode == RunMode::once);
  if (!memoryAvailable(requiredMemory)) {
    // Before the console exists, and without a line end.
    writeAll(standardOutputFd, "Program too big");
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
    Services services{console, clock, files, log.diagnostics(), notifier, standardOutput};
    services.signals = signalRequests();
    return runProgram(services, mode);
  }
  SystemTerminal terminal;
  Console console(terminal.view(), terminal.keys());
  StampTrace trace{StampTrace::FromEnvironment{}};
  Services services{console, clock, files, log.diagnostics(), notifier, noOutput(), trace};
  services.signals = signalRequests();
  const int status = runProgram(services, mode);
  terminal.handBack();
  return status;
}

/// --check on the real files: the report on standard output.
int checkOnTheSystem() {
  PosixFileSystem fileSystem;
  PosixProcessFacts process;
  StandardErrorLog log;
  ByteString report;
  const int verdict = runCheck(fileSystem, process, report, log.diagnostics(), signalRequests());
  // Written whole at the end, so a log line of the verdict comes before the report
  // where both streams share one file.
  FdSink standardOutput(standardOutputFd);
  FdSink standardError(standardErrorFd);
  return writeAnswer(report, standardOutput, standardError, verdict);
}

}  // namespace

int runProgramOnBoard(RunMode mode) {
  // The check takes no lock, so it runs beside the clock it may be checking for.
  if (mode == RunMode::check) return checkOnTheSystem();
  const BoardLock lock;
  if (!lock.heldElsewhere()) return runOnTheSystem(mode);
  // Before any screen is drawn, so the other instance's terminal and files stay as they are.
  FdSink standardOutput(standardOutputFd);
  standardOutput.write(boardInUseText + "\n");
  StandardErrorLog log(mode == RunMode::once);
  log.diagnostics().write(boardInUseText);
  return exitStatus::boardInUse;
}

}  // namespace bbstime
