#include "ui/problem_screen.h"

#include <optional>

#include "runtime/errors.h"
#include "runtime/os/process.h"

namespace bbstime {

namespace {

constexpr int problemColumn = 20;
constexpr int problemColour = 14;

void printLine(Console& console, const ByteString& text) {
  console.moveCursor(std::nullopt, problemColumn);
  console.printText(text);
  console.endLine();
}

void waitForAnyKey(Console& console) {
  for (;;) {
    if (!console.pollKey().empty()) return;
    if (console.inputEnded() || stopRequested()) return;
    // Nothing changes here, but a resized terminal needs its redraw.
    console.flush();
    // No timer: only a key, the end of input or a signal can end this screen.
    console.waitForEvent(WaitLimit{});
  }
}

}  // namespace

void showProblemScreen(Console& console, FileService& files) {
  console.setDisplayMode(graphicsDisplayMode);
  console.clearScreen();

  console.moveCursor(10, problemColumn);
  console.setColors(problemColour);
  console.printText("There Appears To Be A Problem With");
  console.endLine();
  // Placed by column alone: each line lands on the row below the one before.
  printLine(console, "One Of Your Screens!  If You Have");
  printLine(console, "Made Changes Without Saving Them");
  printLine(console, "To BOTH Directories, That Is The");
  printLine(console, "Reason You Are Reading This Message!");
  console.endLine();
  printLine(console, "Press Any Key To Exit This Program");

  console.flush();
  // A key typed during start-up is still queued, so the first poll may end the wait.
  waitForAnyKey(console);

  files.closeAllFiles();
  endProgram(exitStatus::problemScreen);
}

}  // namespace bbstime
