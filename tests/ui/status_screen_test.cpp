/*
 * Draws the status screen on a fake console and compares the whole grid, cell by cell, with a list
 * of expected text runs. The tests share the runs that don't depend on the settings and add the
 * interval line, whose placement varies with the length of the interval text. Since unlisted cells
 * must be blank, stray output anywhere on the grid fails a test too.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/fakes.h"
#include "ui/drawing.h"

namespace bbstime {
namespace {

using testing::TestConsole;

// A run of text in one attribute, starting at a 1-based row and column. It may be longer than the
// rest of its row.
struct Placed {
  int row;
  int column;
  ByteString text;
  TextAttribute attribute;
};

Settings withInterval(const ByteString& interval) {
  Settings settings;
  settings.interval = interval;
  return settings;
}

// Every cell not covered by `placed` must be a blank in attribute 7.
void expectScreen(const TestConsole& t, const std::vector<Placed>& placed) {
  // Keyed by row and column; where runs overlap, the later one wins.
  std::map<std::pair<int, int>, Cell> expected;
  for (const Placed& item : placed) {
    int row = item.row;
    int column = item.column;
    for (char byte : item.text) {
      expected[{row, column}] = Cell{static_cast<std::uint8_t>(byte), item.attribute};
      // Text going past the last column continues at column 1 of the next row, so one entry can
      // describe a wrapped interval.
      if (++column > gridColumns) {
        column = 1;
        ++row;
      }
    }
  }
  for (int row = 1; row <= gridRows; ++row) {
    for (int column = 1; column <= gridColumns; ++column) {
      const auto found = expected.find({row, column});
      const Cell want = found == expected.end() ? Cell{' ', 7} : found->second;
      const Cell& got = t.console.cell(row, column);
      // A fatal assertion leaves only this helper, at the first wrong cell; the calling test
      // carries on.
      ASSERT_EQ(got.character, want.character) << "row " << row << " column " << column;
      ASSERT_EQ(got.attribute, want.attribute) << "row " << row << " column " << column;
    }
  }
}

std::vector<Placed> fixedLines() {
  std::vector<Placed> placed = {
      {8, 30, "Brelk BBS Local Time", 0x0D},
      {9, 34, "Version 3.1", 0x0D},
      {22, 32, " Alt-X  To Quit ", 0x4F},
  };
  placed.push_back({11, 35, creditHeading, 0x0E});
  for (int row = 12; row <= 15; ++row) placed.push_back({row, 33, creditLines[row - 12], 0x0E});
  return placed;
}

TEST(StatusScreen, LayoutWithAShortInterval) {
  TestConsole t;
  drawStatusScreen(t.console, withInterval("FIVE"));
  std::vector<Placed> placed = fixedLines();
  placed.push_back({16, 33, "Interval: FIVE", 0x0B});
  expectScreen(t, placed);
  EXPECT_EQ(t.text(16, 33, 46), "Interval: FIVE");
  EXPECT_EQ(t.console.currentAttribute(), 0x0D);
  EXPECT_EQ(t.console.cursorRow(), 23);
  EXPECT_EQ(t.console.cursorColumn(), 1);
}

TEST(StatusScreen, IntervalOfThirtyEightFillsTheRow) {
  TestConsole t;
  // The label takes columns 33 to 42, so 38 characters fill columns 43 to 80 exactly.
  const ByteString word(38, 'W');
  drawStatusScreen(t.console, withInterval(word));
  std::vector<Placed> placed = fixedLines();
  placed.push_back({16, 33, "Interval: " + word, 0x0B});
  expectScreen(t, placed);
  EXPECT_EQ(t.text(16, 43, 80), word);
  // The write reaching column 80 and then the line end leave row 17 empty.
  EXPECT_EQ(t.text(17), ByteString(80, ' '));
}

TEST(StatusScreen, IntervalThatDoesNotFitStartsOnTheNextRow) {
  // 39 is one more than the space left on row 16, and 80 is the longest word that fits on a single
  // row.
  for (int length : {39, 48, 80}) {
    SCOPED_TRACE(length);
    TestConsole t;
    const ByteString word(static_cast<std::size_t>(length), 'Q');
    drawStatusScreen(t.console, withInterval(word));
    std::vector<Placed> placed = fixedLines();
    placed.push_back({16, 33, "Interval: ", 0x0B});
    placed.push_back({17, 1, word, 0x0B});
    expectScreen(t, placed);
  }
}

TEST(StatusScreen, LongIntervalContinuesFromColumnOne) {
  TestConsole t;
  ByteString word;
  // 130 characters exceed even a full row, so the word starts right after the label and splits 38
  // + 80 + 12 over rows 16 to 18.
  for (int i = 0; i < 130; ++i) word += static_cast<char>('A' + i % 26);
  drawStatusScreen(t.console, withInterval(word));
  std::vector<Placed> placed = fixedLines();
  placed.push_back({16, 33, "Interval: " + word, 0x0B});
  expectScreen(t, placed);
  EXPECT_EQ(t.text(16, 43, 80), word.substr(0, 38));
  EXPECT_EQ(t.text(17), word.substr(38, 80));
  EXPECT_EQ(t.text(18, 1, 12), word.substr(118));
}

TEST(StatusScreen, EmptyIntervalLeavesTheLabelAlone) {
  TestConsole t;
  drawStatusScreen(t.console, withInterval(""));
  std::vector<Placed> placed = fixedLines();
  placed.push_back({16, 33, "Interval: ", 0x0B});
  expectScreen(t, placed);
}

TEST(StatusScreen, IntervalBytesAreShownAsGlyphs) {
  TestConsole t;
  // The explicit length keeps the bytes from the embedded NUL onwards, which construction from a
  // plain literal would drop.
  const ByteString word("A\r\n\x1b\0B", 6);
  drawStatusScreen(t.console, withInterval(word));
  std::vector<Placed> placed = fixedLines();
  placed.push_back({16, 33, "Interval: " + word, 0x0B});
  expectScreen(t, placed);
}

}  // namespace
}  // namespace bbstime
