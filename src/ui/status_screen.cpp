#include "ui/status_screen.h"

#include <optional>

namespace bbstime {

void drawStatusScreen(Console& console, const Settings& settings) {
  console.moveCursor(8, 30);
  console.setColors(13, 0);
  console.printText("Brelk BBS Local Time");
  console.endLine();

  // Placed by column alone: each line lands on the row below the one before.
  console.moveCursor(std::nullopt, 34);
  console.printText("Version " BBSTIME_VERSION);
  console.endLine();

  console.endLine();

  // A foreground only: the black background of the title carries on.
  console.setColors(14);
  console.moveCursor(std::nullopt, 35);
  console.printText(creditHeading);
  console.endLine();

  for (const char* line : creditLines) {
    console.moveCursor(std::nullopt, 33);
    console.printText(line);
    console.endLine();
  }

  console.setColors(11);
  console.moveCursor(16, 33);
  console.printText("Interval: ");
  console.printText(settings.interval);
  console.endLine();

  console.moveCursor(22, 32);
  console.setColors(15, 4);
  console.printText(" Alt-X  To Quit ");
  console.endLine();

  console.setColors(13, 0);
}

}  // namespace bbstime
