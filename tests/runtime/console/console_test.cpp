/*
 * Checks the console's 25 by 80 grid through its public calls: colours packed into one attribute
 * byte, cursor limits, wrapping, scrolling and display modes. Each test drives a fresh
 * TestConsole, then reads back cells, cursor or attribute. Within a test the order of calls
 * matters, since cursor, colours and pending scroll carry over from one call to the next.
 */
#include <gtest/gtest.h>

#include "runtime/errors.h"
#include "support/fakes.h"

namespace bbstime {
namespace {

using testing::TestConsole;

TEST(Console, SetColorsWorkedValues) {
  struct Case {
    std::optional<int> foreground, background;
    TextAttribute start, expected;
  };
  // The attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7.
  // Foreground 20 is 16 + 4, so blink plus colour 4 gives 0x84; background 12 keeps its low three
  // bits, 4, giving 0x47. An absent value leaves its part alone, and a foreground below 16 clears
  // blink, as in the last case.
  const Case cases[] = {
      {13, 0, 0x07, 0x0D},
      {14, std::nullopt, 0x0D, 0x0E},
      {15, 4, 0x07, 0x4F},
      {20, std::nullopt, 0x07, 0x84},
      {std::nullopt, 12, 0x07, 0x47},
      {13, std::nullopt, 0x84, 0x0D},
  };
  for (const auto& c : cases) {
    TestConsole t;
    t.console.setColors(c.start & 0x0F, (c.start >> 4) & 0x07);
    // Blink can only be set through a foreground of 16 or more, so a start value such as 0x84
    // needs this second call, with 4 + 16 = 20.
    if (c.start & 0x80) t.console.setColors((c.start & 0x0F) + 16);
    t.console.setColors(c.foreground, c.background);
    EXPECT_EQ(t.console.currentAttribute(), c.expected);
  }
}

TEST(Console, RangeErrorsRaiseFiveAndLeaveTheCursor) {
  TestConsole t;
  t.console.moveCursor(9, 5);
  const std::pair<int, int> bad[] = {{0, 10}, {26, 10}, {5, 81}, {-1, 1}, {1, 0}};
  for (auto [row, column] : bad) {
    try {
      t.console.moveCursor(row, column);
      FAIL() << row << "," << column;
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code(), error::badArgument);
    }
    EXPECT_EQ(t.console.cursorRow(), 9);
    EXPECT_EQ(t.console.cursorColumn(), 5);
  }
  // An absent row keeps the current one, so only the column moves.
  t.console.moveCursor(std::nullopt, 34);
  EXPECT_EQ(t.console.cursorRow(), 9);
  EXPECT_EQ(t.console.cursorColumn(), 34);
  EXPECT_THROW(t.console.setColors(32), RaisedError);
  EXPECT_THROW(t.console.setColors(1, 16), RaisedError);
  EXPECT_EQ(t.console.currentAttribute(), 0x01);  // the foreground before the bad value stays
}

TEST(Console, PrintWrapsWholeItemsAndDefersTheBottomScroll) {
  {
    TestConsole t;
    t.console.moveCursor(3, 70);
    // Only 11 cells remain from column 70, but 20 bytes fit on one row, so the whole item moves
    // down and row 3 stays blank.
    t.console.printText(ByteString(20, 'a'));
    EXPECT_EQ(t.text(4, 1, 20), ByteString(20, 'a'));
    EXPECT_EQ(t.text(3), ByteString(80, ' '));
  }
  {
    TestConsole t;
    t.console.moveCursor(3, 70);
    // An item longer than a row cannot be kept whole, so it starts in place and splits 11 + 80 +
    // 9.
    t.console.printText(ByteString(100, 'b'));
    EXPECT_EQ(t.text(3, 70, 80), ByteString(11, 'b'));
    EXPECT_EQ(t.text(4), ByteString(80, 'b'));
    EXPECT_EQ(t.text(5, 1, 10), ByteString(9, 'b') + ' ');
  }
  {
    TestConsole t;
    t.console.moveCursor(10, 1);
    t.console.printText(ByteString(80, 'c'));
    // Filling row 10 has already put the cursor on row 11, so ending the line leaves that row
    // blank.
    t.console.endLine();
    EXPECT_EQ(t.text(11), ByteString(80, ' '));
    EXPECT_EQ(t.console.cursorRow(), 12);
    EXPECT_EQ(t.console.cursorColumn(), 1);
  }
  {
    TestConsole t;
    t.console.moveCursor(25, 1);
    t.console.printText(ByteString(80, 'd'));
    EXPECT_EQ(t.text(25), ByteString(80, 'd'));
    EXPECT_TRUE(t.console.deferredScroll());
    EXPECT_EQ(t.console.cursorRow(), 25);
    EXPECT_EQ(t.console.cursorColumn(), 1);
    // Two scrolls happen here, the deferred one and the line end's own, which lifts the text from
    // row 25 to 23.
    t.console.endLine();
    EXPECT_EQ(t.text(23), ByteString(80, 'd'));
    EXPECT_EQ(t.text(24), ByteString(80, ' '));
    EXPECT_EQ(t.text(25), ByteString(80, ' '));
  }
}

TEST(Console, ScrollCarriesTheCurrentAttributeAndControlBytesAreGlyphs) {
  TestConsole t;
  t.console.moveCursor(25, 1);
  t.console.setColors(15, 4);
  t.console.printText(ByteString("\x07\x0a\x0d", 3));
  EXPECT_EQ(t.console.cursorColumn(), 4);
  EXPECT_EQ(t.console.cell(25, 2).character, 10);
  t.console.endLine();
  EXPECT_EQ(t.console.cell(24, 3).character, 13);
  EXPECT_EQ(t.console.cell(25, 1).attribute, 0x4F);
  // Empty text must not move the cursor or wrap.
  t.console.printText("");
  EXPECT_EQ(t.console.cursorColumn(), 1);
}

TEST(Console, DisplayModeNineAndRestore) {
  TestConsole t;
  t.console.printText("kept");
  t.console.setDisplayMode(9);
  EXPECT_EQ(t.console.displayMode(), graphicsDisplayMode);
  EXPECT_EQ(t.console.cell(1, 1).character, ' ');
  t.console.printText("x");
  t.console.setDisplayMode(9);  // already there: no clear
  EXPECT_EQ(t.console.cell(1, 1).character, 'x');
  EXPECT_THROW(t.console.setDisplayMode(3), RaisedError);
  t.console.restoreDisplay();
  EXPECT_EQ(t.console.displayMode(), startUpDisplayMode);
  EXPECT_EQ(t.console.cell(1, 1).character, ' ');
  EXPECT_TRUE(t.console.cursorVisible());

  // With the mode never changed, restoring leaves both text and cursor alone.
  TestConsole same;
  same.console.printText("stays");
  same.console.restoreDisplay();
  EXPECT_EQ(same.text(1, 1, 5), "stays");
  EXPECT_EQ(same.console.cursorColumn(), 6);
}

}  // namespace
}  // namespace bbstime
