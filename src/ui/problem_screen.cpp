#include "ui/problem_screen.h"

#include <optional>

#include "ui/lines.h"
#include "ui/palette.h"

namespace bbstime {

namespace {

constexpr int problemRow = 10;
constexpr int problemColumn = 20;

void waitForAnyKey(Console& console, ServiceStatus& status, const SignalRequests& signals) {
  for (;;) {
    if (!console.pollKey().empty()) return;
    if (console.inputEnded() || signals.stopAsked()) return;
    // Nothing changes here, but a resized terminal needs its redraw.
    console.flush();
    // No timer but a watchdog's: only a key, the end of input or a signal can end this
    // screen, and a service manager must not take the wait for a hang.
    status.alive();
    WaitLimit limit;
    limit.timeout = watchdogBoundedTimeout(std::nullopt, status.watchdogInterval());
    console.waitForEvent(limit);
  }
}

}  // namespace

void showProblemScreen(Console& console, ServiceStatus& status, const SignalRequests& signals) {
  console.setDisplayMode(graphicsDisplayMode);
  console.clearScreen();

  console.moveCursor(problemRow, problemColumn);
  console.setColors(yellow);
  console.printText("There Appears To Be A Problem With");
  console.endLine();
  printBelow(console, problemColumn, "One Of Your Screens!  If You Have");
  printBelow(console, problemColumn, "Made Changes Without Saving Them");
  printBelow(console, problemColumn, "To BOTH Directories, That Is The");
  printBelow(console, problemColumn, "Reason You Are Reading This Message!");
  console.endLine();
  printBelow(console, problemColumn, "Press Any Key To Exit This Program");

  console.flush();
  // A key typed during start-up is still queued, so the first poll may end the wait.
  waitForAnyKey(console, status, signals);
}

void writeErrorReport(Console& console, ErrorCode code, std::uint32_t location) {
  console.restoreDisplay();
  console.resetConsole();
  console.endLine();
  console.printText(errorReportText(code, location));
}

}  // namespace bbstime
