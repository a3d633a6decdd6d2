/*
 * Draws the fixed text once, then two time lines that are written over in place without clearing
 * the screen. Each time line sets its own position and foreground but no background, and relies on
 * the black that drawStatusScreen leaves behind, so that function has to run first.
 */
#include "ui/status_screen.h"

#include <optional>

#include "ui/lines.h"
#include "ui/palette.h"

namespace bbstime {

namespace {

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

}  // namespace

void drawStatusScreen(Console& console, const Settings& settings) {
  console.moveCursor(titleRow, titleColumn);
  console.setColors(lightMagenta, black);
  console.printText("Brelk BBS Local Time");
  console.endLine();
  printBelow(console, versionColumn, "Version " BBSTIME_VERSION);
  // Leaves row 10 blank: the title is on row 8, the version on row 9 and the heading comes on row
  // 11.
  console.endLine();

  // A foreground only: the black background of the title carries on.
  console.setColors(yellow);
  printBelow(console, creditHeadingColumn, creditHeading);
  // Four lines fill rows 12 to 15; a fifth would land on row 16, where the interval is drawn next.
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

  // Without this the red background of the quit line would carry over into the time lines.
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

}  // namespace bbstime
