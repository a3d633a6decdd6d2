/*
 * Runs the problem screen on a test console and checks what it draws, what ends its wait and how
 * the display looks once restored. The console's key source counts polls and waits and calls a
 * hook before a poll, so a test can add a key or a stop request at a chosen poll and then read
 * from the counts how far the wait got. The last test checks the error report on the bottom row
 * instead.
 */
#include <gtest/gtest.h>

#include "runtime/console/keys.h"
#include "runtime/errors.h"
#include "support/fakes.h"
#include "ui/drawing.h"

namespace bbstime {
namespace {

using testing::TestConsole;

struct Line {
  int row;
  const char* text;
};

const Line problemLines[] = {
    {10, "There Appears To Be A Problem With"},   {11, "One Of Your Screens!  If You Have"},
    {12, "Made Changes Without Saving Them"},     {13, "To BOTH Directories, That Is The"},
    {14, "Reason You Are Reading This Message!"}, {16, "Press Any Key To Exit This Program"},
};

// The screen on a test console, as a run shows it before it ends with its status.
struct ProblemRun {
  TestConsole t;
  NoServiceStatus nobody;
  testing::AskedSignals asked;

  int run() {
    // The status is added here, so a test that gets it back learns that the call returned.
    showProblemScreen(t.console, nobody, asked.requests());
    return exitStatus::problemScreen;
  }
};

TEST(ProblemScreen, ShowsTheTextsInYellowOnBlackInModeNine) {
  ProblemRun run;
  // What the view holds when the wait starts: drawn and flushed before the first poll.
  int flushesAtFirstPoll = -1;
  // The count starts at -1, so a hook that never ran can be told from a screen not yet flushed,
  // which would give 0.
  run.t.keys.beforePoll = [&](int poll) {
    if (poll == 1) flushesAtFirstPoll = run.t.view.flushes;
  };
  run.t.keys.push("a");
  EXPECT_EQ(run.run(), exitStatus::problemScreen);
  EXPECT_EQ(flushesAtFirstPoll, 1);
  EXPECT_EQ(run.t.view.lastMode, graphicsDisplayMode);
  EXPECT_EQ(run.t.console.displayMode(), graphicsDisplayMode);

  const Grid& shown = run.t.view.lastGrid;
  for (int row = 1; row <= gridRows; ++row) {
    ByteString expected(gridColumns, ' ');
    bool texted = false;
    for (const Line& line : problemLines) {
      if (line.row == row) {
        expected.replace(19, ByteString(line.text).size(), line.text);
        texted = true;
      }
    }
    for (int column = 1; column <= gridColumns; ++column) {
      const Cell& cell = shown[row - 1][column - 1];
      ASSERT_EQ(cell.character, static_cast<std::uint8_t>(expected[column - 1]))
          << "row " << row << " column " << column;
      // find_last_not_of gives the 0-based end of the text, so row 10, with 34 characters from
      // column 20, is yellow through column 53. Blanks between its words count as text; the rest
      // of the row must be 0x00.
      const bool inText = texted && column >= 20 && expected.find_last_not_of(' ') >= column - 1u;
      ASSERT_EQ(cell.attribute, inText ? 0x0E : 0x00) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(run.t.console.cursorRow(), 17);
  EXPECT_EQ(run.t.console.cursorColumn(), 1);
}

TEST(ProblemScreen, AnyKeyEndsTheWait) {
  // The second key needs its length given, because a plain literal would end at its leading NUL.
  const ByteString keys[] = {"a", ByteString("\0\x3b", 2), "\x03", quitKey(), "\r", "\x1b"};
  for (const ByteString& key : keys) {
    ProblemRun run;
    // The key comes on the third poll; each empty poll is followed by one paced wait.
    run.t.keys.beforePoll = [&](int poll) {
      if (poll == 3) run.t.keys.push(key);
    };
    EXPECT_EQ(run.run(), exitStatus::problemScreen);
    EXPECT_EQ(run.t.keys.polls, 3);
    EXPECT_EQ(run.t.keys.waits, 2);
    EXPECT_FALSE(run.t.keys.lastWait.timeout.has_value()) << "the wait has no timer";
  }
}

TEST(ProblemScreen, AKeyTypedBeforeEndsItAtTheFirstPoll) {
  ProblemRun run;
  run.t.keys.push("x");
  run.t.keys.push("y");
  EXPECT_EQ(run.run(), exitStatus::problemScreen);
  EXPECT_EQ(run.t.keys.polls, 1);
  EXPECT_EQ(run.t.keys.waits, 0);
  EXPECT_EQ(run.t.keys.pollKey(), "y");  // one keystroke taken, the rest left queued
}

TEST(ProblemScreen, EndedInputEndsItAtOnce) {
  ProblemRun run;
  run.t.keys.ended = true;
  EXPECT_EQ(run.run(), exitStatus::problemScreen);
  // One poll still comes first; the end of input then ends the screen as a key would, without a
  // wait.
  EXPECT_EQ(run.t.keys.polls, 1);
  EXPECT_EQ(run.t.keys.waits, 0);
}

TEST(ProblemScreen, ATerminationSignalEndsTheWait) {
  ProblemRun run;
  run.t.keys.beforePoll = [&](int poll) {
    // The request arrives at poll 4, after 3 waits, and must be noticed before a fourth.
    if (poll == 4) run.asked.stop();
  };
  EXPECT_EQ(run.run(), exitStatus::problemScreen);
  EXPECT_EQ(run.t.keys.polls, 4);
  EXPECT_EQ(run.t.keys.waits, 3);
  // The screen before the wait, and once before each pause, so a resize gets its redraw.
  EXPECT_EQ(run.t.view.flushes, 4);
}

TEST(ProblemScreen, RestoringTheDisplayClearsItInTheStartUpMode) {
  ProblemRun run;
  run.t.keys.push("a");
  run.run();
  run.t.console.restoreDisplay();
  EXPECT_EQ(run.t.console.displayMode(), startUpDisplayMode);
  EXPECT_TRUE(run.t.console.cursorVisible());
  EXPECT_EQ(run.t.console.cursorRow(), 1);
  EXPECT_EQ(run.t.console.cursorColumn(), 1);
  for (int row = 1; row <= gridRows; ++row) {
    for (int column = 1; column <= gridColumns; ++column) {
      ASSERT_EQ(run.t.console.cell(row, column), (Cell{' ', 7})) << row << "," << column;
    }
  }
}

TEST(ErrorReport, OnTheBottomRowScrollsAndStaysInAttributeSeven) {
  TestConsole t;
  t.console.moveCursor(24, 1);
  t.console.printText("above");
  t.console.moveCursor(25, 10);
  t.console.setColors(15, 4);
  t.console.printText("last");
  // The cursor is on the last row, so the report's new line scrolls the screen: row 24 moves to 23
  // and row 25 to 24. The report takes attribute 7, not the colours 15 and 4 set before, and its 7
  // characters leave the cursor at column 8.
  writeErrorReport(t.console, 7, 0);
  EXPECT_EQ(t.text(23, 1, 5), "above");
  EXPECT_EQ(t.text(24, 10, 13), "last");
  EXPECT_EQ(t.text(25, 1, 8), "Error 7 ");
  EXPECT_EQ(t.console.cell(25, 1).attribute, 0x07);
  EXPECT_EQ(t.console.cell(25, 7).attribute, 0x07);
  EXPECT_EQ(t.console.cursorColumn(), 8);
}

}  // namespace
}  // namespace bbstime
