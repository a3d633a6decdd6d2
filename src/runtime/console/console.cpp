/*
 * Applies screen operations to a grid in memory; the view sees them when flush or finish hands it
 * a screen state. Printing, line ends and cursor moves share deferredScroll_, which records that
 * text just filled the bottom row and the scroll is still owed. The next print or line end carries
 * it out, while homing the cursor or setting a column cancels it.
 */
#include "runtime/console/console.h"

#include <algorithm>

namespace bbstime {

namespace {
bool inRange(int value, int low, int high) {
  return value >= low && value <= high;
}
}  // namespace

void Console::startConsole() {
  currentAttribute_ = startAttribute;
  deferredScroll_ = false;
  displayMode_ = startUpDisplayMode;
  cursorVisible_ = false;
}

void Console::homeCursor() {
  cursorRow_ = 1;
  cursorColumn_ = 1;
  deferredScroll_ = false;
}

void Console::blankGrid(TextAttribute attribute) {
  for (auto& row : grid_) row.fill(Cell{' ', attribute});
}

void Console::clearScreen() {
  blankGrid(displayMode_ == graphicsDisplayMode ? TextAttribute{0} : currentAttribute_);
  homeCursor();
}

void Console::moveCursor(std::optional<int> row, std::optional<int> column, SourceLocation where) {
  if (row && !inRange(*row, 1, gridRows)) raiseError(error::badArgument, where);
  if (column && !inRange(*column, 1, gridColumns)) raiseError(error::badArgument, where);
  if (row) cursorRow_ = *row;
  if (column) {
    cursorColumn_ = *column;
    // A row-only move leaves an owed scroll standing, so the next byte printed still scrolls and
    // lands at row 25, column 1.
    deferredScroll_ = false;
  }
}

void Console::setColors(std::optional<int> foreground, std::optional<int> background,
                        SourceLocation where) {
  if (foreground) {
    if (!inRange(*foreground, 0, 31)) raiseError(error::badArgument, where);
    const bool blinking = *foreground >= 16;
    // Keeps the background bits: from attribute 7, foreground 20 gives 0x84, colour 4 with blink.
    currentAttribute_ = static_cast<TextAttribute>((currentAttribute_ & 0x70) |
                                                   (*foreground & 0x0F) | (blinking ? 0x80 : 0));
  }
  if (background) {
    if (!inRange(*background, 0, 15)) raiseError(error::badArgument, where);
    // Folds 8..15 onto 0..7, so background 9 acts as 1; bit 7 stays with the foreground's blink.
    currentAttribute_ =
        static_cast<TextAttribute>((currentAttribute_ & 0x8F) | ((*background & 0x07) << 4));
  }
}

void Console::scrollWindow() {
  std::move(grid_.begin() + 1, grid_.end(), grid_.begin());
  grid_.back().fill(Cell{' ', currentAttribute_});
}

void Console::printText(const ByteString& text) {
  const auto length = text.size();
  // An item that fits in one row is not split: from column 78, 3 bytes end at column 80, but 4
  // start a new line.
  if (length <= static_cast<std::size_t>(gridColumns) && !deferredScroll_ &&
      cursorColumn_ + static_cast<int>(length) - 1 > gridColumns) {
    endLine();
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (deferredScroll_) {
      scrollWindow();
      cursorRow_ = gridRows;
      cursorColumn_ = 1;
      deferredScroll_ = false;
    }
    grid_[cursorRow_ - 1][cursorColumn_ - 1] =
        Cell{static_cast<std::uint8_t>(text[i]), currentAttribute_};
    ++cursorColumn_;
    if (cursorColumn_ > gridColumns) {
      cursorColumn_ = 1;
      if (cursorRow_ < gridRows) {
        ++cursorRow_;
      } else if (i + 1 < length) {
        scrollWindow();
      } else {
        deferredScroll_ = true;
      }
    }
  }
}

void Console::endLine() {
  // With a scroll owed at row 25 the window moves up twice, once for the filled row and once for
  // the line end.
  if (deferredScroll_) {
    scrollWindow();
    deferredScroll_ = false;
  }
  cursorColumn_ = 1;
  if (cursorRow_ < gridRows) {
    ++cursorRow_;
  } else {
    scrollWindow();
  }
}

void Console::setDisplayMode(int mode, SourceLocation where) {
  if (mode != graphicsDisplayMode) raiseError(error::badArgument, where);
  if (displayMode_ == graphicsDisplayMode) return;
  displayMode_ = graphicsDisplayMode;
  blankGrid(0);
  homeCursor();
}

void Console::restoreDisplay() {
  if (displayMode_ != startUpDisplayMode) {
    displayMode_ = startUpDisplayMode;
    blankGrid(startAttribute);
    homeCursor();
  }
  cursorVisible_ = true;
}

void Console::resetConsole() {
  currentAttribute_ = startAttribute;
}

ScreenState Console::screenState() const {
  // The state refers to grid_ without copying it, so it shows later changes too.
  return ScreenState{grid_, displayMode_, cursorRow_, cursorColumn_, cursorVisible_};
}

void Console::flush() {
  view_.flush(screenState());
}

void Console::finish() {
  view_.finish(screenState());
}

}  // namespace bbstime
