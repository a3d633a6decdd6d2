#include "ui/drawing.h"

#include <optional>

namespace bbstime {

namespace {

/// The colours the screens are drawn in, by name: the sixteen text colours of a PC
/// screen, as Console::setColors takes them.
enum Colour : int {
  black = 0,
  red = 4,
  lightCyan = 11,
  lightRed = 12,
  lightMagenta = 13,
  yellow = 14,
  white = 15,
};

/// `text` from `column` of the cursor's row, then the cursor to the start of the next
/// row: each line lands on the row below the one before.
void printBelow(Console& console, int column, const ByteString& text) {
  console.moveCursor(std::nullopt, column);
  console.printText(text);
  console.endLine();
}

constexpr int titleRow = 8;
constexpr int titleColumn = 30;
constexpr int versionColumn = 34;
constexpr int creditHeadingColumn = 35;
constexpr int creditColumn = 33;
constexpr int intervalRow = 16;
constexpr int intervalColumn = 33;
constexpr int liveTimeRow = 17;
constexpr int stampedTimeRow = 18;
constexpr int timeColumn = 30;
constexpr int quitRow = 22;
constexpr int quitColumn = 32;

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

void drawStatusScreen(Console& console, const Settings& settings) {
  console.moveCursor(titleRow, titleColumn);
  console.setColors(lightMagenta, black);
  console.printText("Brelk BBS Local Time");
  console.endLine();
  printBelow(console, versionColumn, "Version " BBSTIME_VERSION);
  console.endLine();

  // A foreground only: the black background of the title carries on.
  console.setColors(yellow);
  printBelow(console, creditHeadingColumn, creditHeading);
  for (const char* line : creditLines) printBelow(console, creditColumn, line);

  console.setColors(lightCyan);
  console.moveCursor(intervalRow, intervalColumn);
  console.printText("Interval: ");
  console.printText(settings.interval);
  console.endLine();

  console.moveCursor(quitRow, quitColumn);
  console.setColors(white, red);
  console.printText(" Alt-X  To Quit ");
  console.endLine();

  console.setColors(lightMagenta, black);
}

void drawLiveTime(Console& console, const ByteString& timeText) {
  console.moveCursor(liveTimeRow, timeColumn);
  console.setColors(lightMagenta);
  console.printText("Actual Time: ");
  console.printText(timeText);
  console.endLine();
}

void drawStampedTime(Console& console, const ByteString& timeText) {
  console.setColors(lightRed);
  console.moveCursor(stampedTimeRow, timeColumn);
  console.printText("Screen Time: ");
  console.printText(timeText);
  console.endLine();
}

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
