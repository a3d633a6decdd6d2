// The real program's two screens: the whole status screen with its colours, the
// problem screen on the alternate screen, hostile interval words and stray keys.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <set>

#include "e2e/harness.h"

namespace bbstime::e2e {
namespace {

// Starts 50 seconds before the minute turns, so the expected 14:34 holds for the length of a test.
constexpr const char* steadyMinute = "@2026-12-21 14:34:10";
// On the full screen these stand in rows 10 to 14 from column 20; the line view puts 19 blanks
// before each.
const std::string problemLines[] = {
    "There Appears To Be A Problem With",   "One Of Your Screens!  If You Have",
    "Made Changes Without Saving Them",     "To BOTH Directories, That Is The",
    "Reason You Are Reading This Message!",
};
const std::string pressAnyKey = "Press Any Key To Exit This Program";

// A cell that was never written has code point 0 and one written with a space has U+0020. They
// look the same, so both count as blank.
bool blank(const PtySession& s, int row, int column) {
  char32_t cp = s.codePoint(row, column);
  return cp == 0 || cp == U' ';
}

/// A black background: what the program sets (ANSI 0) or, for cells it never drew,
/// the terminal's default.
bool blackBackground(const PtySession& s, int row, int column) {
  int bg = s.background(row, column);
  return bg == 0 || bg == -1;
}

// Rows and columns count from 1, and the colours are palette numbers. The last column follows from
// the text: 20 characters from column 30 end at 30 + 20 - 1 = 49.
struct Line {
  int row, column;
  std::string text;
  int fg, bg;
};

class Screens : public ::testing::Test {
 protected:
  // The interval goes into TIME.INI as given, even with control bytes in it. With the default
  // empty template list there are no copies to compare, so the status screen comes up.
  Launch launch(const std::string& interval, const std::vector<std::string>& templates = {}) {
    scratch.write("TIME.INI", timeIni("STAMPED\\", "Military", interval, templates));
    Launch l;
    l.workDir = scratch.path();
    l.fakeTime = steadyMinute;
    return l;
  }
  TempDir scratch;
};

TEST_F(Screens, StatusScreenHasEveryLineInItsColoursAndStaysAfterAltX) {
  // Written in small letters on purpose: the screen has to show the word as FIVE.
  PtySession s(launch("five"));
  const std::vector<Line> lines = {
      {8, 30, "Brelk BBS Local Time", 13, 0},  {9, 34, "Version 3.1", 13, 0},
      {16, 33, "Interval: FIVE", 14, 0},       {17, 30, "Actual Time: 14:34   ", 13, 0},
      {18, 30, "Screen Time: 14:34   ", 9, 0}, {22, 32, " Alt-X  To Quit ", 15, 1},
  };
  ASSERT_TRUE(s.waitFor([&] {
    for (const auto& l : lines)
      if (s.text(l.row, l.column, l.column + static_cast<int>(l.text.size()) - 1) != l.text)
        return false;
    return true;
  })) << screenDump(s);
  // The wait above returns as soon as the listed lines are there. The checks for blank cells need
  // the finished picture, so the rest of the drawing gets time to arrive.
  s.settle();

  // Collects the cells that are accounted for. In the sweep below, a character outside this set is
  // a failure.
  std::set<std::pair<int, int>> drawn;
  for (const auto& l : lines)
    for (int i = 0; i < static_cast<int>(l.text.size()); ++i) {
      int column = l.column + i;
      drawn.insert({l.row, column});
      EXPECT_EQ(s.foreground(l.row, column), l.fg) << "row " << l.row << " column " << column;
      EXPECT_EQ(s.background(l.row, column), l.bg) << "row " << l.row << " column " << column;
    }
  // The credit heading from column 35 and four credit lines from column 33, in yellow.
  for (int row = 11; row <= 15; ++row) {
    int start = row == 11 ? 35 : 33;
    EXPECT_FALSE(blank(s, row, start))
        << "row " << row << " should start at " << start << screenDump(s);
    for (int column = start; column <= 80; ++column) {
      // Blanks between the words are not added to the set, so the sweep still checks their
      // background. A character left of the start column is not added either and fails there.
      if (blank(s, row, column)) continue;
      drawn.insert({row, column});
      EXPECT_EQ(s.foreground(row, column), 11) << "row " << row << " column " << column;
      EXPECT_EQ(s.background(row, column), 0) << "row " << row << " column " << column;
    }
  }
  // Everything else is a blank on black, and nothing blinks.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      // Stands before the skip, so the drawn cells are tested for blinking too.
      EXPECT_FALSE(s.blinking(row, column)) << "row " << row << " column " << column;
      if (drawn.count({row, column})) continue;
      EXPECT_TRUE(blank(s, row, column)) << "row " << row << " column " << column << screenDump(s);
      if (row == 22 && column >= 32 && column <= 47) continue;
      EXPECT_TRUE(blackBackground(s, row, column)) << "row " << row << " column " << column;
    }
  EXPECT_FALSE(s.altScreen());

  s.send("\033x");
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  for (const auto& l : lines)
    EXPECT_EQ(s.text(l.row, l.column, l.column + static_cast<int>(l.text.size()) - 1), l.text)
        << screenDump(s);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_FALSE(s.altScreen());
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
}

class ProblemScreen : public Screens {
 protected:
  // Writes only the templates. Each test makes its own copies, because their lengths decide
  // whether the problem screen appears.
  void SetUp() override {
    scratch.write("WELCOME.SCR", welcome);
    scratch.write("GOODBYE.SCR", goodbye);
  }

  /// Waits for the problem screen and checks every line of it.
  static void expectProblemScreen(PtySession& s) {
    // Waits for the lowest line of the screen. A failed ASSERT leaves only this function, and the
    // calling test goes on with its next statement.
    ASSERT_TRUE(s.waitFor([&] { return s.altScreen() && s.text(16, 20, 53) == pressAnyKey; }))
        << screenDump(s);
    for (int i = 0; i < 5; ++i) {
      const std::string& text = problemLines[i];
      int last = 20 + static_cast<int>(text.size()) - 1;
      EXPECT_EQ(s.text(10 + i, 20, last), text) << screenDump(s);
      for (int column = 20; column <= last; ++column)
        EXPECT_EQ(s.foreground(10 + i, column), 11) << "row " << 10 + i << " column " << column;
    }
    EXPECT_EQ(s.foreground(16, 20), 11);
    for (int row = 1; row <= 25; ++row) {
      // Rows 10 to 14 and row 16 hold text, so only the 19 columns to the left of it must be
      // blank. Row 15 is the gap between message and prompt and is checked over its whole width.
      if (row >= 10 && row <= 16 && row != 15) {
        EXPECT_EQ(s.text(row, 1, 19), std::string(19, ' ')) << "row " << row;
        continue;
      }
      EXPECT_EQ(s.text(row), std::string(80, ' ')) << "row " << row << screenDump(s);
    }
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        EXPECT_TRUE(blackBackground(s, row, column)) << "row " << row << " column " << column;
  }

  /// After the key: the alternate screen is gone, the main screen is cleared, the
  /// cursor and the terminal settings are back.
  static void expectEndedAfterProblem(PtySession& s) {
    ExitStatus status = s.waitExit();
    // Status 1 sets this end apart from the 0 of a normal one.
    EXPECT_TRUE(status.exited && status.code == 1) << describe(status);
    EXPECT_FALSE(s.altScreen());
    EXPECT_TRUE(s.cursorVisible());
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(s.text(row), std::string(80, ' ')) << "row " << row << screenDump(s);
    EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
  }

  // Members are initialised before SetUp() runs, so it can already write these texts to the
  // folder.
  const std::string welcome = "Welcome! It is 00:00 XX here.\r\n";
  const std::string goodbye = "Bye at 00:00 XX\r\n";
};

TEST_F(ProblemScreen, CopyOfAnotherLengthShowsItAndAKeyEndsIt) {
  // One byte more than the template with everything before it equal, so the length alone makes the
  // difference.
  const std::string longer = welcome + "!";
  scratch.write("STAMPED/WELCOME.SCR", longer);
  scratch.write("STAMPED/GOODBYE.SCR", goodbye);
  PtySession s(launch("FIVE", {"WELCOME.SCR", "GOODBYE.SCR"}));
  expectProblemScreen(s);
  s.settle();
  EXPECT_TRUE(s.running()) << "the problem screen must wait for a key";

  s.send("q");
  expectEndedAfterProblem(s);
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), longer) << "nothing may be stamped";
  EXPECT_EQ(scratch.read("STAMPED/GOODBYE.SCR"), goodbye) << "nothing may be stamped";
  EXPECT_FALSE(scratch.exists("LOGIN.SCR")) << "start-up must stop before the LOGIN.SCR probe";
}

TEST_F(ProblemScreen, NoCopiesCreatesTheFirstEmptyAndStopsThere) {
  // The folder exists but is empty, so the program can create a file in it and the test can see
  // which ones it made.
  std::filesystem::create_directory(scratch.path() / "STAMPED");
  PtySession s(launch("FIVE", {"WELCOME.SCR", "GOODBYE.SCR"}));
  expectProblemScreen(s);
  s.send("\033OP");  // F1: an extended key ends it too
  expectEndedAfterProblem(s);
  // Compared with an empty string and not merely read: a missing file gives no value at all, which
  // would not be equal.
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), std::string());
  EXPECT_FALSE(scratch.exists("STAMPED/GOODBYE.SCR")) << "the check must stop at the mismatch";
}

TEST_F(ProblemScreen, ALoneEscapeWithNothingAfterItEndsIt) {
  scratch.write("STAMPED/WELCOME.SCR", "short");
  PtySession s(launch("FIVE", {"WELCOME.SCR"}));
  expectProblemScreen(s);
  s.send("\033");  // decided as the Escape key once nothing follows it
  expectEndedAfterProblem(s);
}

TEST_F(ProblemScreen, KeyTypedDuringStartUpEndsItAtOnce) {
  scratch.write("STAMPED/WELCOME.SCR", "short");
  Launch l = launch("FIVE", {"WELCOME.SCR"});
  l.typeAhead = "q";
  PtySession s(l);
  // The screen itself is not waited for, because the waiting key may close it before the test
  // could see it.
  expectEndedAfterProblem(s);
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), "short");
}

TEST_F(ProblemScreen, LineViewWithInputAtEndOfFileEndsAtOnce) {
  scratch.write("STAMPED/WELCOME.SCR", "short");
  PipeSession s(launch("FIVE", {"WELCOME.SCR"}));
  // Here the end of input has to count as the key press, unlike in the running clock, which goes
  // on without input.
  s.closeInput();
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 1) << describe(status) << s.errors();
  for (const auto& text : problemLines)
    EXPECT_TRUE(s.hasLine([&](const std::string& l) { return l == std::string(19, ' ') + text; }))
        << text << "\n"
        << s.output();
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), "short");
}

TEST_F(Screens, IntervalWordWithAnEscapeSequenceShowsAsGlyphs) {
  // The word is the sequence that clears a screen. Sent on unchanged it would wipe the title,
  // which is why the title and the key hint are checked below.
  PtySession s(launch("\033[2J"));
  // Byte 27 has to appear as the left arrow, its glyph in code page 437. "Interval: " takes ten
  // columns from 33, so the arrow is at column 43 and the J at 46.
  const std::string word = "Interval: \u2190[2J";
  ASSERT_TRUE(s.waitFor([&] {
    return s.text(16, 33, 46) == word && s.text(17, 30, 50) == "Actual Time: 14:34   ";
  })) << screenDump(s);
  s.settle();
  EXPECT_EQ(s.codePoint(16, 43), U'\u2190');
  EXPECT_EQ(s.text(8, 30, 49), "Brelk BBS Local Time") << "the screen was cleared";
  EXPECT_EQ(s.text(22, 32, 47), " Alt-X  To Quit ") << "the screen was cleared";
  EXPECT_EQ(s.text(16, 47, 80), std::string(34, ' '));
  for (int column = 43; column <= 46; ++column) EXPECT_EQ(s.foreground(16, column), 14);

  s.send("\033x");
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
}

TEST_F(Screens, ResizeSignalRedrawsTheWholeScreen) {
  PtySession s(launch("FIVE"));
  ASSERT_TRUE(s.waitFor([&] {
    return s.text(22, 32, 47) == " Alt-X  To Quit " &&
           s.text(17, 30, 50) == "Actual Time: 14:34   ";
  })) << screenDump(s);
  s.settle();
  s.scribble("\033[0m\033[2J");  // the terminal lost its picture
  // Makes sure that the old picture is really gone; otherwise the wait after the signal would pass
  // without a redraw.
  ASSERT_EQ(s.text(8), std::string(80, ' '));

  s.signal(SIGWINCH);
  EXPECT_TRUE(s.waitFor([&] {
    return s.text(8, 30, 49) == "Brelk BBS Local Time" &&
           s.text(22, 32, 47) == " Alt-X  To Quit " && s.text(16, 33, 46) == "Interval: FIVE" &&
           s.text(18, 30, 42) == "Screen Time: ";
  })) << screenDump(s);
  EXPECT_EQ(s.background(22, 32), 1);
  s.send("\033x");
  EXPECT_EQ(s.waitExit().code, 0);
}

TEST_F(Screens, NonUtf8LocaleShowsQuestionMarksForOtherBytes) {
  // Two bytes here have no plain ASCII glyph, ESC and \260, and each must become one question
  // mark. The line is then 15 characters long and ends at column 47.
  Launch l = launch("\033[2J\260");
  l.extraEnv = {{"LANG", "C"}};
  PtySession s(l);
  ASSERT_TRUE(s.waitFor([&] { return s.text(16, 33, 47) == "Interval: ?[2J?"; })) << screenDump(s);
  EXPECT_EQ(s.text(8, 30, 49), "Brelk BBS Local Time");
  s.send("\033x");
  EXPECT_EQ(s.waitExit().code, 0);
}

TEST_F(Screens, IntervalWordTooLongForRow16StartsRow17UnderTheLiveLine) {
  PtySession s(launch(std::string(45, 'W')));
  // Row 16 has 38 columns left after "Interval: ", too few for 45 letters, so the whole word moves
  // to column 1 of row 17. The live line then covers columns 30 to 50, which leaves 29 letters: 29
  // + 21 + 30 = 80.
  const std::string row17 = std::string(29, 'W') + "Actual Time: 14:34   " + std::string(30, ' ');
  ASSERT_TRUE(s.waitFor([&] { return s.text(17) == row17; })) << screenDump(s);
  EXPECT_EQ(s.text(16, 33, 80), "Interval: " + std::string(38, ' '));
  // Two colours in one row: the word keeps the interval's 14, and the live line written over it
  // has its own 13.
  EXPECT_EQ(s.foreground(17, 1), 14);
  EXPECT_EQ(s.foreground(17, 30), 13);
  s.send("\033x");
  EXPECT_EQ(s.waitExit().code, 0);
}

struct TerminalSize {
  unsigned short rows, columns;
};

class SmallTerminal : public Screens, public ::testing::WithParamInterface<TerminalSize> {};

TEST_P(SmallTerminal, ShowsThePartThatFitsWithoutScrolling) {
  Launch l = launch("FIVE");
  l.rows = GetParam().rows;
  l.columns = GetParam().columns;
  PtySession s(l);
  // The parts of the live line (columns 30-50) and the title (30-49) that fit.
  const int liveEnd = std::min(50, static_cast<int>(l.columns));
  const int titleEnd = std::min(49, static_cast<int>(l.columns));
  const std::string live = std::string("Actual Time: 14:34   ").substr(0, liveEnd - 29);
  const std::string title = std::string("Brelk BBS Local Time").substr(0, titleEnd - 29);
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, liveEnd) == live; })) << screenDump(s);
  s.settle();
  EXPECT_EQ(s.text(8, 30, titleEnd), title) << screenDump(s);
  // These rows stay empty on a picture in its right place. One line of scrolling would move the
  // title from row 8 to row 7 and show here.
  for (int row : {1, 7, 10, 19, 20}) {
    if (row <= l.rows) {
      EXPECT_EQ(s.text(row, 1, l.columns), std::string(l.columns, ' ')) << row;
    }
  }
  if (l.rows >= 22) {
    EXPECT_EQ(s.text(22, 32, 37), " Alt-X");
  }
  if (l.rows == 24) {
    EXPECT_EQ(s.text(24, 1, l.columns), std::string(l.columns, ' ')) << screenDump(s);
  }

  s.send("\033x");
  EXPECT_EQ(s.waitExit().code, 0);
  // The title is still in row 8 after the end, so leaving the program did not scroll the screen
  // either.
  EXPECT_EQ(s.text(8, 30, 34), "Brelk") << screenDump(s);
  EXPECT_TRUE(s.cursorVisible());
}

// The sizes lack different parts: 24x80 has no row 25, 20x60 also has no room for the key hint in
// row 22, and 25x79 has no last column.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminal,
                         ::testing::Values(TerminalSize{24, 80}, TerminalSize{20, 60},
                                           TerminalSize{25, 79}),
                         [](const auto& info) {
                           return std::to_string(info.param.rows) + "x" +
                                  std::to_string(info.param.columns);
                         });

TEST_F(Screens, AltYAndMinusDoNotEndTheProgramButAltXAfterThemDoes) {
  PtySession s(launch("ONE"));
  const std::string liveLine = "Actual Time: 14:34   ";
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == liveLine; })) << screenDump(s);

  // Ctrl-C, Ctrl-\ and Ctrl-Z are keys here, not signals; Ctrl-S must not stop the output.
  for (const std::string key :
       {"\033y", "-", "\033Y", "a", "\033[A", "\r", "\003", "\034", "\032", "\023"}) {
    s.send(key);
    // Each key gets time to take effect before the next one, so a failure names the key that
    // caused it and two keys cannot join into one sequence.
    s.settle();
    ASSERT_TRUE(s.running()) << "ended by the key " << ::testing::PrintToString(key);
  }
  // ESC alone for longer than a key sequence takes is the Escape key; a later x ends the
  // program only when no other key came between.
  s.send("\033");
  s.settle();
  // This key has to cancel the waiting ESC. Without it, ESC followed later by x would count as
  // Alt-X and end the program.
  s.send("a");
  s.settle();
  s.send("x");
  s.settle();
  ASSERT_TRUE(s.running()) << "ESC, a, x was taken as Alt-X";
  EXPECT_EQ(s.text(17, 30, 50), liveLine) << screenDump(s);
  EXPECT_EQ(s.text(8, 30, 49), "Brelk BBS Local Time");

  s.send("-\033x");  // an ordinary key and Alt-X waiting together: the second one ends it
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  EXPECT_EQ(s.text(17, 30, 50), liveLine);
}

}  // namespace
}  // namespace bbstime::e2e
