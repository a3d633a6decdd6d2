/// The console: an 80 x 25 grid of cells in memory with a cursor and a current
/// attribute, the program's only screen and keyboard. Every console operation works
/// on the grid alone; a ConsoleView shows the grid and never changes it, and a
/// KeySource supplies keystrokes. Both are interfaces so tests need no terminal.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "runtime/byte_string.h"
#include "runtime/errors.h"

namespace bbstime {

/// Foreground in bits 0-3, background 0-7 in bits 4-6, blink in bit 7.
using TextAttribute = std::uint8_t;

inline constexpr int gridRows = 25;
inline constexpr int gridColumns = 80;
inline constexpr TextAttribute startAttribute = 7;

/// Display modes: the text mode found at start-up, and mode 9 (the problem screen).
inline constexpr int startUpDisplayMode = 0;
inline constexpr int graphicsDisplayMode = 9;

struct Cell {
  std::uint8_t character = ' ';
  TextAttribute attribute = startAttribute;
  bool operator==(const Cell&) const = default;
};

/// Rows and columns from 0 here; the console's own coordinates count from 1.
using Grid = std::array<std::array<Cell, gridColumns>, gridRows>;

/// What a view shows: the grid and the state of the text cursor.
struct ScreenState {
  const Grid& grid;
  int displayMode;   // startUpDisplayMode or graphicsDisplayMode
  int cursorRow;     // 1-based
  int cursorColumn;  // 1-based
  bool cursorVisible;
};

/// Shows the grid somewhere. Views remember what they sent, so a flush of an
/// unchanged screen sends nothing.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  /// Brings the output up to date with `screen`.
  virtual void flush(const ScreenState& screen) = 0;
  /// The last output of the run, after the last flush (a terminal may need a line end).
  virtual void finish(const ScreenState& screen) = 0;
};

/// How long the wait between two passes may last.
struct WaitLimit {
  /// The wait ends by itself after this long; nullopt: only an event ends it.
  std::optional<std::chrono::nanoseconds> timeout;
  /// For this long from the start of the wait, keys do not end it: keys that keep
  /// coming are taken at a bounded pace.
  std::chrono::nanoseconds keyHoldOff{0};
  /// The timeout counts from this ClockReading::systemTime (the pass's reading), so
  /// the time the pass took is not added to it; 0: from the start of the wait.
  std::int64_t since = 0;
};

/// Supplies keystrokes as the console hands them out: empty (nothing waiting), one
/// byte (an ordinary key) or 0 followed by a PC scan code (an extended key). It also
/// owns the wait between passes, since a key is one of the things that end it.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Never waits; one keystroke per call.
  virtual ByteString pollKey() = 0;
  /// Waits for the first of: a key may be waiting (after the hold-off), held bytes are
  /// due to be decided, a signal the program acts on arrived, the system clock was set
  /// (only when a timeout is given), or the timeout passed. It may end early; the
  /// caller's next pass decides what changed. True when it saw the system clock set.
  virtual bool waitForEvent(const WaitLimit& limit) = 0;
  /// True once no key can ever come (standard input at end of file).
  virtual bool inputEnded() const = 0;
};

/// A view and a key source for a run that shows no screen and reads no key. The grid is
/// still kept, so the run's logic is the same as on a terminal.
class NoView : public ConsoleView {
 public:
  void flush(const ScreenState&) override {}
  void finish(const ScreenState&) override {}
};

/// Input has ended before it began: a wait returns at once and no key ever comes.
class NoKeys : public KeySource {
 public:
  ByteString pollKey() override { return {}; }
  bool waitForEvent(const WaitLimit&) override { return false; }
  bool inputEnded() const override { return true; }
};

class Console {
 public:
  Console(ConsoleView& view, KeySource& keys) : view_(view), keys_(keys) {}

  /// Set-up at start: attribute 7, cursor hidden, nothing drawn yet.
  void startConsole();
  /// Every cell a blank in currentAttribute (mode 9: black); cursor to (1, 1).
  void clearScreen();
  /// Raises 5 for a row outside 1..25 or a column outside 1..80, changing nothing.
  void moveCursor(std::optional<int> row, std::optional<int> column,
                  SourceLocation where = SourceLocation::current());
  /// Foreground 0..31 (16..31 blink), then background 0..15; a value out of range
  /// raises 5, after a foreground before it took effect.
  void setColors(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                 SourceLocation where = SourceLocation::current());
  /// Writes the bytes as glyphs with whole-item wrap and deferred scroll.
  void printText(const ByteString& text);
  /// Column 1 of the next row, scrolling on the bottom row.
  void endLine();
  /// Only mode 9 is offered; other modes raise 5.
  void setDisplayMode(int mode, SourceLocation where = SourceLocation::current());
  ByteString pollKey() { return keys_.pollKey(); }
  /// The start-up display mode again (clearing the grid if it changed); cursor shown.
  void restoreDisplay();
  /// currentAttribute back to 7; the window is always the whole grid.
  void resetConsole();

  /// Sends the grid's changes to the view.
  void flush();
  /// The last output of the run.
  void finish();
  bool waitForEvent(const WaitLimit& limit) { return keys_.waitForEvent(limit); }
  bool inputEnded() const { return keys_.inputEnded(); }

  const Cell& cell(int row, int column) const { return grid_[row - 1][column - 1]; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool deferredScroll() const { return deferredScroll_; }
  TextAttribute currentAttribute() const { return currentAttribute_; }
  int displayMode() const { return displayMode_; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  void homeCursor();
  void scrollWindow();
  void blankGrid(TextAttribute attribute);
  ScreenState screenState() const;

  ConsoleView& view_;
  KeySource& keys_;
  Grid grid_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool deferredScroll_ = false;
  TextAttribute currentAttribute_ = startAttribute;
  int displayMode_ = startUpDisplayMode;
  bool cursorVisible_ = true;
};

}  // namespace bbstime
