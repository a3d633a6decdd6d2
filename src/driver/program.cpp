#include "driver/program.h"

#include <new>

#include "driver/schedule.h"
#include "driver/time_text.h"
#include "runtime/console/keys.h"
#include "runtime/errors.h"
#include "runtime/os/posix_file_system.h"
#include "runtime/os/process.h"
#include "runtime/os/system_clock.h"
#include "runtime/os/terminal.h"
#include "screens/stamping.h"
#include "ui/problem_screen.h"
#include "ui/status_screen.h"

namespace bbstime {

namespace {

/// Enough for a full template set and its stamped texts, asked for before anything
/// else happens.
constexpr std::size_t requiredMemory = 8u << 20;

void runStartUp(ProgramState& state, Services& services) {
  Console& console = services.console;
  console.startConsole();
  state.fiveMinuteMarks = fiveMinuteMarksText;
  state.tenMinuteMarks = tenMinuteMarksText;
  state.firstPass = 1;
  console.clearScreen();
  const KeptListings keptListings(services.files);
  state.settings = readSettings(services.files);
  state.templates = loadTemplates(services.files, state.settings);
  state.sizeMismatch = checkSizes(services.files, state.settings, state.templates);
  if (state.sizeMismatch != 0) showProblemScreen(console, services.files);
  drawStatusScreen(console, state.settings);
  probeLoginFile(services.files);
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
  for (;;) {
    if (stopRequested()) endProgram(exitStatus::normal);
    FormattedTime now = formatTimeText(services.clock, state.settings.timeFormat);
    state.timeText = std::move(now.timeText);
    state.minuteText = std::move(now.minuteText);
    state.keyText = console.pollKey();
    if (state.keyText == quitKey()) endProgram(exitStatus::normal);
    drawLiveTime(console, state.timeText);
    if (scheduleAllows(state) && state.timeText != state.lastStamped) {
      stampAll(state.timeText, state.settings, state.templates, state.lastStamped, console,
               services.files);
    }
    console.flush();
    // Passes only differ when the clock's hundredths do, so waiting for the next one
    // (or a key) changes nothing anyone can see and keeps the processor free.
    console.waitForKey(services.clock.millisecondsToNextHundredth());
  }
}

int runProgram(Services& services) {
  Console& console = services.console;
  int status = exitStatus::normal;
  try {
    ProgramState state;
    runStartUp(state, services);
    runClockLoop(state, services);
  } catch (const ProgramEnd& end) {
    status = end.exitStatus();
  } catch (const RaisedError& raised) {
    writeErrorReport(console, raised.code(), raised.location());
    status = raised.code();
  } catch (const std::bad_alloc&) {
    writeErrorReport(console, error::outOfMemory, 0);
    status = error::outOfMemory;
  }
  closeFilesQuietly(services.files);
  console.restoreDisplay();
  console.flush();
  console.finish();
  return status;
}

int runProgram() {
  if (!memoryAvailable(requiredMemory)) {
    writeStartUpRefusal("Program too big");
    return exitStatus::programTooBig;
  }
  SignalHandlers signals;
  SystemTerminal terminal;
  SystemClock clock;
  PosixFileSystem fileSystem;
  FileService files(fileSystem);
  Console console(terminal.view(), terminal.keys());
  Services services{console, clock, files};
  const int status = runProgram(services);
  terminal.handBack();
  return status;
}

}  // namespace bbstime
