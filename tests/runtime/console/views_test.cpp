/*
 * Pins the exact bytes that TerminalView and LineView send for a grid of 25 rows by 80 columns,
 * and the code page 437 mapping behind their glyphs. A test prints into a Console, flushes it and
 * compares what reached a CaptureSink with a string put together from the helpers. The views send
 * differences from what they sent before, so the order of flushes matters: a test of later changes
 * first flushes and takes the full drawing, then looks at what follows.
 */
#include "runtime/console/views.h"

#include <gtest/gtest.h>

#include "runtime/console/cp437.h"
#include "support/cp437_glyph.h"
#include "support/fakes.h"

namespace bbstime {
namespace {

using testing::glyphOf;

// Counts writes as well as bytes, so a test can tell one joined write from several. take() empties
// both, which makes a later count of 0 mean that nothing was sent since the last take.
struct CaptureSink : OutputSink {
  void write(std::string_view data) override {
    bytes.append(data);
    ++writes;
  }
  bool windowSize(int& r, int& c) override {
    // Zero rows, the default, stands for a sink that cannot tell its size; the views then draw the
    // whole grid.
    if (rows == 0) return false;
    r = rows;
    c = columns;
    return true;
  }
  std::string take() {
    std::string out;
    out.swap(bytes);
    writes = 0;
    return out;
  }
  std::string bytes;
  int writes = 0;
  int rows = 0;
  int columns = 0;
};

std::string at(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A console on a view, started and cleared as the program does before its first flush.
struct ViewedConsole {
  explicit ViewedConsole(ConsoleView& view) : console(view, keys) {
    console.startConsole();
    console.clearScreen();
  }
  // Must stay declared before the console, which is constructed with it: members are initialised
  // in the order of declaration.
  testing::ScriptedKeys keys;
  Console console;
};

// The colours are sent once, before row 1, because they hold for the blanks of all later rows.
// With the cursor already home, the move to row 1, column 1 is left out.
std::string blankScreenDraw(bool cursorAlreadyHome) {
  std::string out = (cursorAlreadyHome ? "" : at(1, 1)) + "\x1b[0;37;40m" + std::string(80, ' ');
  for (int row = 2; row <= 25; ++row) out += at(row, 1) + std::string(80, ' ');
  return out;
}

/// What a full redraw sends first: colours reset, the whole terminal cleared, cursor hidden.
const std::string clearAll = "\x1b[0m\x1b[2J\x1b[?25l";

TEST(Cp437, GlyphTableBothWays) {
  EXPECT_EQ(glyphOf(0), U' ');
  EXPECT_EQ(glyphOf(255), U' ');
  EXPECT_EQ(glyphOf(1), U'\u263A');
  EXPECT_EQ(glyphOf(27), U'\u2190');
  EXPECT_EQ(glyphOf(127), U'\u2302');
  EXPECT_EQ(glyphOf(176), U'\u2591');
  EXPECT_EQ(glyphOf(65), U'A');
  EXPECT_EQ(cp437Utf8(176), "\u2591");
  EXPECT_EQ(cp437Utf8(130), "\u00E9");
  // Bytes 0 and 255 stay out of the round trip: both show as a space, and a space maps back to 32.
  for (int byte = 1; byte < 255; ++byte) {
    EXPECT_EQ(unicodeToCp437(glyphOf(static_cast<std::uint8_t>(byte))), byte) << byte;
  }
  EXPECT_EQ(unicodeToCp437(U'\u00A0'), 255);
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), '?');  // the euro sign has no glyph
  EXPECT_EQ(unicodeToCp437(U'\U0001F600'), '?');
}

TEST(Glyphs, NoGridByteBecomesAControl) {
  for (bool utf8 : {true, false}) {
    for (int byte = 0; byte < 256; ++byte) {
      CaptureSink sink;
      LineView view(sink, utf8);
      ViewedConsole t(view);
      // Between two letters, so that no glyph is a trailing blank the line drops.
      t.console.printText(ByteString{'<', static_cast<char>(byte), '>'});
      t.console.flush();
      const std::string out = sink.take();
      ASSERT_TRUE(out.starts_with('<') && out.ends_with(">\n")) << byte;
      // Drops the "<" in front and the ">" and line end behind, three bytes in all. Byte 176 in
      // UTF-8 gives six bytes of output, of which the middle three are the glyph.
      const std::string glyph = out.substr(1, out.size() - 3);
      ASSERT_FALSE(glyph.empty());
      for (unsigned char c : glyph) {
        EXPECT_TRUE(c >= 32 && c != 127) << "byte " << byte << " utf8 " << utf8;
        if (!utf8) {
          EXPECT_LT(c, 127);
        }
      }
    }
  }
}

TEST(TerminalView, FirstFlushHidesCursorAndDrawsEveryCell) {
  CaptureSink sink;
  TerminalView view(sink, true);
  ViewedConsole t(view);
  t.console.flush();
  EXPECT_EQ(sink.writes, 1);
  EXPECT_EQ(sink.take(), clearAll + blankScreenDraw(false));
  t.console.flush();
  EXPECT_EQ(sink.writes, 0);  // idle pass: not one byte
}

TEST(TerminalView, LaterFlushesSendOnlyChangedCellsWithTheirColours) {
  struct Case {
    bool utf8;
    std::string glyphs;
  };
  // Without UTF-8 the bytes 1, 27 and 176 each become a question mark, while the letter stays.
  const Case cases[] = {{true, "\u263A\u2190\u2591A"}, {false, "???A"}};
  for (const auto& c : cases) {
    CaptureSink sink;
    TerminalView view(sink, c.utf8);
    ViewedConsole t(view);
    t.console.flush();
    sink.take();
    t.console.moveCursor(3, 5);
    t.console.setColors(14, 1);
    // The literal is split because a hex escape takes every hex digit after it: joined, the A
    // would become part of the escape.
    t.console.printText(
        "\x01\x1b\xb0"
        "A");
    t.console.moveCursor(3, 10);
    // Colour 20 is 16 + 4, blinking red, hence 31 with a 5 at the end. Colour 14 above is 8 + 6,
    // bright yellow, hence 93. The grid numbers blue 1 and red 4, the terminal the other way
    // round.
    t.console.setColors(20, 0);
    t.console.printText("x");
    // Printing in the last cell must not scroll the grid, or far more than this one cell would be
    // sent.
    t.console.moveCursor(25, 80);
    t.console.setColors(7, 0);
    t.console.printText("z");
    t.console.flush();
    EXPECT_EQ(sink.take(), at(3, 5) + "\x1b[0;93;44m" + c.glyphs + at(3, 10) + "\x1b[0;31;40;5mx" +
                               at(25, 80) + "\x1b[0;37;40mz")
        << c.utf8;
    // Rewriting a cell with what it already holds is no change.
    t.console.moveCursor(3, 10);
    t.console.setColors(20, 0);
    t.console.printText("x");
    t.console.flush();
    EXPECT_EQ(sink.writes, 0);
  }
}

TEST(TerminalView, DisplayModeNineIsTheAlternateScreen) {
  CaptureSink sink;
  TerminalFlags flags;
  TerminalView view(sink, true, &flags);
  ViewedConsole t(view);
  t.console.printText("status");
  t.console.flush();
  sink.take();

  t.console.setDisplayMode(graphicsDisplayMode);
  t.console.flush();
  // Some terminals switch the cursor's visibility with the screen: it is set again.
  EXPECT_EQ(sink.take(), "\x1b[?1049h\x1b[0;30;40m\x1b[2J\x1b[?25l");
  EXPECT_EQ(flags.alternateScreen, 1);
  t.console.setColors(15);
  t.console.printText("P");
  t.console.flush();
  EXPECT_EQ(sink.take(), at(1, 1) + "\x1b[0;97;40mP");

  t.console.restoreDisplay();
  t.console.flush();
  // The grid is blank again, so "status" does not come back. The clear ends by homing the cursor,
  // which is why the blank drawing starts without a move.
  EXPECT_EQ(sink.take(), "\x1b[?1049l\x1b[0m\x1b[2J\x1b[H\x1b[?25l" + blankScreenDraw(true) +
                             at(1, 1) + "\x1b[?25h");
  EXPECT_EQ(flags.alternateScreen, 0);
  t.console.finish();
  EXPECT_EQ(sink.take(), "\x1b[0m");  // cursor in column 1: no line end
}

TEST(TerminalView, ShownCursorOffColumnOneEndsTheLineAtFinish) {
  CaptureSink sink;
  TerminalView view(sink, true);
  ViewedConsole t(view);
  t.console.moveCursor(5, 1);
  t.console.printText("Error 5");
  t.console.flush();
  sink.take();
  t.console.restoreDisplay();
  t.console.flush();
  // Seven characters printed from column 1 leave the cursor in column 8, so finish has a line to
  // end.
  EXPECT_EQ(sink.take(), at(5, 8) + "\x1b[?25h");
  t.console.finish();
  EXPECT_EQ(sink.take(), "\x1b[0m\r\n");
  EXPECT_EQ(t.console.cursorColumn(), 8);  // the grid is not changed by it
}

TEST(TerminalView, ResizeRedrawsEverythingAndASmallTerminalGetsWhatFits) {
  CaptureSink sink;
  TerminalFlags flags;
  TerminalView view(sink, false, &flags);
  ViewedConsole t(view);
  t.console.flush();
  sink.take();
  t.console.flush();
  EXPECT_EQ(sink.writes, 0);

  sink.rows = 2;
  sink.columns = 3;
  // Set by hand here; the flush takes it as the order to ask the sink for its size and draw
  // afresh, then clears it.
  flags.resized = 1;
  t.console.flush();
  EXPECT_EQ(flags.resized, 0);
  EXPECT_EQ(sink.take(), clearAll + at(1, 1) + "\x1b[0;37;40m   " + at(2, 1) + "   ");
}

TEST(TerminalView, ReleaseUndoesWhatAnUnfinishedRunChanged) {
  CaptureSink sink;
  TerminalView view(sink, true);
  ViewedConsole t(view);
  t.console.setDisplayMode(graphicsDisplayMode);
  t.console.flush();
  sink.take();
  // Called on the view directly, with no flush of the console. A second call finds nothing left to
  // undo.
  view.release();
  EXPECT_EQ(sink.take(), "\x1b[?1049l\x1b[0m\x1b[?25h");
  view.release();
  EXPECT_EQ(sink.writes, 0);
}

TEST(LineView, WritesChangedNonBlankRowsAsLines) {
  for (bool utf8 : {true, false}) {
    CaptureSink sink;
    LineView view(sink, utf8);
    ViewedConsole t(view);
    t.console.flush();
    EXPECT_EQ(sink.writes, 0);  // a blank screen has no lines

    t.console.moveCursor(17, 30);
    t.console.printText("Actual Time: 02:35 PM");
    t.console.moveCursor(3, 1);
    t.console.printText("Head\x1b");
    t.console.flush();
    EXPECT_EQ(sink.writes, 1);
    // Rows come out from top to bottom, not in the order of printing: row 3 was printed last.
    // Blanks before the text are kept, those after it dropped.
    EXPECT_EQ(sink.take(), std::string(utf8 ? "Head\u2190\n" : "Head?\n") + std::string(29, ' ') +
                               "Actual Time: 02:35 PM\n");
    t.console.flush();
    EXPECT_EQ(sink.writes, 0);

    // The time starts 13 columns after column 30. One changed digit sends the whole row again,
    // while row 3, rewritten with the same text, sends nothing.
    t.console.moveCursor(17, 43);
    t.console.setColors(12);  // a colour change alone is no new text
    t.console.printText("02:36 PM");
    t.console.moveCursor(3, 1);
    t.console.printText("Head\x1b");
    t.console.flush();
    EXPECT_EQ(sink.take(), std::string(29, ' ') + "Actual Time: 02:36 PM\n");

    t.console.setDisplayMode(graphicsDisplayMode);  // its clear prints nothing
    t.console.flush();
    EXPECT_EQ(sink.writes, 0);
    t.console.printText("Problem");
    t.console.flush();
    EXPECT_EQ(sink.take(), "Problem\n");
  }
}

TEST(LineView, PutsItsPrefixBeforeEveryRowAndNoneBeforeABlankOne) {
  CaptureSink sink;
  LineView view(sink, true, "<7>");
  ViewedConsole t(view);
  t.console.moveCursor(17, 30);
  t.console.printText("Actual Time: 02:35 PM");
  t.console.moveCursor(18, 30);
  t.console.printText("Screen Time: 02:35 PM");
  t.console.flush();
  // The prefix goes before the indent, so it always starts the line.
  EXPECT_EQ(sink.take(), "<7>" + std::string(29, ' ') + "Actual Time: 02:35 PM\n<7>" +
                             std::string(29, ' ') + "Screen Time: 02:35 PM\n");
  t.console.clearScreen();  // rows that became blank write nothing
  t.console.flush();
  EXPECT_EQ(sink.writes, 0);
}

}  // namespace
}  // namespace bbstime
