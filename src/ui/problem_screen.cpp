#include "ui/problem_screen.h"

#include <optional>

#include "ui/palette.h"

namespace bbstime {

namespace {

constexpr int problemRow = 10;
constexpr int problemColumn = 20;

/// A line placed by column alone: it lands on the row below the one before.
void printLine(Console& console, const ByteString& text) {
  console.moveCursor(std::nullopt, problemColumn);
  console.printText(text);
  console.endLine();
}

void waitForAnyKey(Console& console) {
  for (;;) {
    if (!console.pollKey().empty()) return;
    if (console.inputEnded() || console.stopRequested()) return;
    // Nothing changes here, but a resized terminal needs its redraw.
    console.flush();
    // No timer: only a key, the end of input or a signal can end this screen.
    console.waitForEvent(WaitLimit{});
  }
}

}  // namespace

void showProblemScreen(Console& console) {
  console.setDisplayMode(graphicsDisplayMode);
  console.clearScreen();

  console.moveCursor(problemRow, problemColumn);
  console.setColors(yellow);
  console.printText("There Appears To Be A Problem With");
  console.endLine();
  printLine(console, "One Of Your Screens!  If You Have");
  printLine(console, "Made Changes Without Saving Them");
  printLine(console, "To BOTH Directories, That Is The");
  printLine(console, "Reason You Are Reading This Message!");
  console.endLine();
  printLine(console, "Press Any Key To Exit This Program");

  console.flush();
  // A key typed during start-up is still queued, so the first poll may end the wait.
  waitForAnyKey(console);
}

}  // namespace bbstime
