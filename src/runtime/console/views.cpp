#include "runtime/console/views.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <utility>

#include "runtime/console/cp437.h"

namespace bbstime {

namespace {

// Padding in Cell could make the memcmp in drawCells call equal rows different.
static_assert(std::has_unique_object_representations_v<Cell>, "rows are compared byte for byte");

// Attributes hold blue in the lowest colour bit and ANSI holds red there, so 1 (blue) becomes 4
// and 4 (red) becomes 1.
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Twelve characters hold the longest 32-bit int, "-2147483648", so the result needs no error
// check.
void appendNumber(std::string& out, int value) {
  char digits[12];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

/// Glyphs of a grid byte on the output: UTF-8 of its code page 437 glyph, or in any
/// other locale bytes 32-126 as themselves and '?' for the rest.
void appendGlyph(std::string& out, std::uint8_t byte, bool utf8) {
  if (utf8) {
    out += cp437Utf8(byte);
  } else {
    out += (byte >= 32 && byte <= 126) ? static_cast<char>(byte) : '?';
  }
}

}  // namespace

TerminalView::TerminalView(OutputSink& out, bool utf8, TerminalFlags* flags)
    : out_(out), utf8_(utf8), flags_(flags) {
  buffer_.reserve(std::size_t{64} * 1024);
}

void TerminalView::moveTo(int row, int column) {
  if (row == atRow_ && column == atColumn_) return;
  buffer_ += "\x1b[";
  appendNumber(buffer_, row + 1);
  buffer_ += ';';
  appendNumber(buffer_, column + 1);
  buffer_ += 'H';
  atRow_ = row;
  atColumn_ = column;
}

// The leading 0 resets the old state, so blinking does not carry over into a cell without it.
// Attribute 0x1E has foreground 14, giving 90 + 3, and background 1, giving 40 + 4: "0;93;44".
void TerminalView::setAttribute(TextAttribute attribute) {
  if (attribute_ == attribute) return;
  const int foreground = attribute & 0x0F;
  buffer_ += "\x1b[0;";
  appendNumber(buffer_, (foreground < 8 ? 30 : 90) + ansiColour[foreground & 7]);
  buffer_ += ';';
  appendNumber(buffer_, 40 + ansiColour[(attribute >> 4) & 7]);
  if (attribute & 0x80) buffer_ += ";5";
  buffer_ += 'm';
  attribute_ = attribute;
}

void TerminalView::setAlternateScreen(bool on) {
  buffer_ += on ? "\x1b[?1049h" : "\x1b[?1049l";
  alternate_ = on;
  if (flags_ != nullptr) flags_->alternateScreen = on ? 1 : 0;
  // The cursor's place on the screen switched to is unknown, so the next moveTo must send a
  // position.
  atRow_ = -1;
}

void TerminalView::drawCells(const ScreenState& screen, bool everything) {
  // Cells outside the window are neither sent nor recorded in shown_; a resize makes flush draw
  // everything with the new limits.
  const int rows = std::min(gridRows, visibleRows_);
  const int columns = std::min(gridColumns, visibleColumns_);
  for (int row = 0; row < rows; ++row) {
    const auto& line = screen.grid[row];
    auto& shownLine = shown_[row];
    // Every flush looks at every row, so the unchanged ones must cost next to nothing.
    if (!everything && std::memcmp(line.data(), shownLine.data(), sizeof line) == 0) continue;
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = line[column];
      if (!everything && cell == shownLine[column]) continue;
      moveTo(row, column);
      setAttribute(cell.attribute);
      appendGlyph(buffer_, cell.character, utf8_);
      shownLine[column] = cell;
      // Past the right edge the terminal's cursor waits to wrap: place it again.
      if (++atColumn_ >= columns) atRow_ = -1;
    }
  }
}

bool TerminalView::showDisplayMode(int mode) {
  bool everything = false;
  if (mode == graphicsDisplayMode) {
    setAlternateScreen(true);
    setAttribute(0);
    buffer_ += "\x1b[2J";
    // Records the blanks the clear just left, so drawCells need send only the cells that differ
    // from them; hence `everything` stays false here.
    for (auto& line : shown_) line.fill(Cell{' ', 0});
  } else {
    setAlternateScreen(false);
    buffer_ += "\x1b[0m\x1b[2J\x1b[H";
    attribute_ = -1;
    atRow_ = 0;
    atColumn_ = 0;
    // shown_ describes the screen just left, not the cleared one, so no cell may be skipped.
    everything = true;
  }
  shownMode_ = mode;
  // Some terminals keep the cursor's visibility with the screen they switch to or from,
  // so it is set again rather than taken as known.
  buffer_ += "\x1b[?25l";
  cursorShown_ = false;
  return everything;
}

void TerminalView::flush(const ScreenState& screen) {
  buffer_.clear();
  // The exchange reads and clears the request in one step, so a resize that arrives later in this
  // flush is kept for the next one.
  const bool resized = flags_ != nullptr && flags_->resized.exchange(0) != 0;
  bool everything = !started_ || resized;
  started_ = true;
  if (everything) {
    // What the terminal showed is unknown (or was changed behind our back): clear all of
    // it, so nothing is left beside or below the grid, and hide the cursor again.
    buffer_ += "\x1b[0m\x1b[2J\x1b[?25l";
    attribute_ = -1;
    atRow_ = -1;
    cursorShown_ = false;
    int rows = gridRows;
    int columns = gridColumns;
    if (out_.windowSize(rows, columns)) {
      visibleRows_ = rows;
      visibleColumns_ = columns;
    }
  }
  // The mode switch comes before any cell is drawn, since it clears the screen. It may turn
  // `everything` on but never off.
  if (screen.displayMode != shownMode_ && showDisplayMode(screen.displayMode)) everything = true;
  if (cursorShown_ && !screen.cursorVisible) {
    buffer_ += "\x1b[?25l";
    cursorShown_ = false;
  }
  drawCells(screen, everything);
  if (screen.cursorVisible) {
    moveTo(screen.cursorRow - 1, screen.cursorColumn - 1);
    if (!cursorShown_) {
      buffer_ += "\x1b[?25h";
      cursorShown_ = true;
    }
  }
  if (!buffer_.empty()) out_.write(buffer_);
}

void TerminalView::finish(const ScreenState& screen) {
  flush(screen);
  buffer_.clear();
  if (attribute_ != -1) buffer_ += "\x1b[0m";
  attribute_ = -1;
  // The grid keeps its cursor; only the terminal moves on to a fresh line.
  if (screen.cursorVisible && screen.cursorColumn != 1) {
    buffer_ += "\r\n";
    atRow_ = -1;
  }
  if (!buffer_.empty()) out_.write(buffer_);
  finished_ = true;
}

void TerminalView::release() {
  if (!started_ || finished_) return;
  buffer_.clear();
  const bool leftAlternate = alternate_;
  if (alternate_) setAlternateScreen(false);
  buffer_ += "\x1b[0m";
  // Leaving the alternate screen may bring back another cursor visibility, so the cursor is shown
  // even when cursorShown_ is already true.
  if (!cursorShown_ || leftAlternate) buffer_ += "\x1b[?25h";
  out_.write(buffer_);
  attribute_ = -1;
  cursorShown_ = true;
  finished_ = true;
}

LineView::LineView(OutputSink& out, bool utf8, ByteString rowPrefix)
    : out_(out), utf8_(utf8), rowPrefix_(std::move(rowPrefix)) {
  for (auto& line : lastText_) line.fill(' ');
}

void LineView::flush(const ScreenState& screen) {
  buffer_.clear();
  for (int row = 0; row < gridRows; ++row) {
    const auto& line = screen.grid[row];
    auto& last = lastText_[row];
    bool changed = false;
    for (int column = 0; column < gridColumns; ++column) {
      if (last[column] != line[column].character) {
        last[column] = line[column].character;
        changed = true;
      }
    }
    if (!changed) continue;
    const std::size_t lineStart = buffer_.size();
    buffer_ += rowPrefix_;
    const std::size_t start = buffer_.size();
    for (std::uint8_t byte : last) appendGlyph(buffer_, byte, utf8_);
    std::size_t end = buffer_.size();
    while (end > start && buffer_[end - 1] == ' ') --end;
    buffer_.resize(end > start ? end : lineStart);
    if (end > start) buffer_ += '\n';
  }
  if (!buffer_.empty()) out_.write(buffer_);
}

}  // namespace bbstime
