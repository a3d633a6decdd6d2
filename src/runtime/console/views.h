/// The two ways the grid is shown: TerminalView draws it on a terminal with escape
/// sequences, sending only what changed since the last flush; LineView writes changed
/// rows as plain lines for captured output. Both write through an OutputSink, build
/// each flush in one buffer and write it once; an unchanged screen writes nothing.
/// No grid byte ever reaches the output as a control character.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/output_sink.h"

namespace bbstime {

/// What a signal handler tells the terminal view between flushes. Each flag is a
/// lock-free atomic, which a handler may set safely.
struct TerminalFlags {
  static_assert(std::atomic<int>::is_always_lock_free);
  /// Set on SIGWINCH; the next flush clears it and redraws every cell.
  std::atomic<int> resized = 0;
  /// Kept by the view: 1 while the alternate screen is shown (a crash handler leaves it).
  std::atomic<int> alternateScreen = 0;
};

/// Draws the grid at the terminal's top-left. The first flush hides the cursor and
/// draws every cell; later ones send the changed cells only. Display mode 9 is the
/// alternate screen, cleared to black; going back to the start-up mode leaves it,
/// clears the main screen and redraws everything. When the screen state says the
/// cursor is visible, it is shown at the grid's cursor.
class TerminalView : public ConsoleView {
 public:
  /// `flags` (may be null) is shared with the signal handlers; it must outlive the view.
  TerminalView(OutputSink& out, bool utf8, TerminalFlags* flags = nullptr);
  void flush(const ScreenState& screen) override;
  /// Flushes, resets the colours and, when the shown cursor is not in column 1, ends
  /// the line so a shell prompt starts on a fresh one.
  void finish(const ScreenState& screen) override;
  /// For an end that skipped finish: leaves the alternate screen and shows the cursor
  /// if the view changed them. Does nothing after finish.
  void release();

 private:
  void drawCells(const ScreenState& screen, bool everything);
  void moveTo(int row, int column);
  void setAttribute(TextAttribute attribute);
  void setAlternateScreen(bool on);
  /// Switches to display `mode`; true when every cell must then be drawn again.
  bool showDisplayMode(int mode);

  OutputSink& out_;
  bool utf8_;
  TerminalFlags* flags_;
  std::string buffer_;
  Grid shown_{};
  bool started_ = false;
  bool finished_ = false;
  int shownMode_ = startUpDisplayMode;
  bool cursorShown_ = true;
  bool alternate_ = false;
  // Where the terminal's cursor is (0-based), row -1 when unknown.
  int atRow_ = -1;
  int atColumn_ = 0;
  // The SGR in force, -1 when unknown.
  int attribute_ = -1;
  int visibleRows_ = gridRows;
  int visibleColumns_ = gridColumns;
};

/// For output that is not a terminal: each flush writes every row whose text changed
/// and is not blank as one line, top row first, trailing blanks removed, each after
/// `rowPrefix` (the journal's priority mark, when the output is the journal).
class LineView : public ConsoleView {
 public:
  LineView(OutputSink& out, bool utf8, ByteString rowPrefix = {});
  void flush(const ScreenState& screen) override;
  void finish(const ScreenState& screen) override { flush(screen); }

 private:
  OutputSink& out_;
  bool utf8_;
  ByteString rowPrefix_;
  std::string buffer_;
  std::array<std::array<std::uint8_t, gridColumns>, gridRows> lastText_;
};

}  // namespace bbstime
