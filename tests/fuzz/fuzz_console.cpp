// The console and both views under random operation sequences. The cursor always stays
// in the grid and the only failure is 5 for an argument out of range. The terminal view's
// output holds no control byte and no invalid UTF-8 but the sequences the view builds,
// and a real terminal emulator fed with it shows the grid after every flush: glyphs,
// colours, blink, the alternate screen and the cursor. The line view writes lines of
// glyphs and nothing else.
#include <fuzzer/FuzzedDataProvider.h>
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "runtime/console/console.h"
#include "runtime/console/views.h"
#include "support/cp437_glyph.h"
#include "support/fakes.h"

namespace bbstime {
namespace {

/// Keeps what a view wrote, and answers the window size the run chose.
class CapturingSink : public OutputSink {
 public:
  // Appends and never clears, so the string holds the whole run: the emulator is fed from an
  // offset into it, and the byte checks at the end read it from the start.
  void write(std::string_view bytes) override { out.append(bytes); }
  bool windowSize(int& rows, int& columns) override {
    rows = windowRows;
    columns = windowColumns;
    return true;
  }
  std::string out;
  int windowRows = gridRows;
  int windowColumns = gridColumns;
};

/// Shows the grid in both views at once, and keeps what the last flush showed.
class BothViews : public ConsoleView {
 public:
  BothViews(ConsoleView& terminal, ConsoleView& lines) : terminal_(terminal), lines_(lines) {}
  void flush(const ScreenState& screen) override {
    terminal_.flush(screen);
    lines_.flush(screen);
    // The grid and cursor are copied because the console moves on after a flush; the emulator is
    // compared with what was flushed, not with the console's later state.
    grid = screen.grid;
    displayMode = screen.displayMode;
    cursorRow = screen.cursorRow;
    cursorColumn = screen.cursorColumn;
    cursorVisible = screen.cursorVisible;
  }
  ScreenState shown() const {
    return ScreenState{grid, displayMode, cursorRow, cursorColumn, cursorVisible};
  }
  Grid grid{};
  int displayMode = startUpDisplayMode;
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = true;

  void finish(const ScreenState& screen) override {
    terminal_.finish(screen);
    lines_.finish(screen);
  }

 private:
  ConsoleView& terminal_;
  ConsoleView& lines_;
};

/// The length of the UTF-8 character at the start of `bytes` that is no control, or 0.
std::size_t printableUtf8Length(std::string_view bytes) {
  // Reads the first byte unasked, so `bytes` must not be empty; the checking loops only call with
  // at least one byte left.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t code = 0;
  // Leads 0xC0 and 0xC1 could only start overlong forms and leads above 0xF4 only codes past
  // 0x10FFFF, so they fall through to 0, as do ASCII bytes and stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 96 88 starts as 0x2, becomes 0x96 and ends as
    // 0x2588.
    code = (code << 6) | (next & 0x3F);
  }
  // A code below the smallest of its length is an overlong form: E0 80 AF decodes to 0x2F, under
  // 0x800, and is refused. Surrogates are refused too.
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // C2 9B is well-formed but decodes to 0x9B, the one-character form of ESC [, which a terminal
  // may obey.
  if (code >= 0x80 && code <= 0x9F) return 0;  // C1 controls
  return length;
}

/// The length of one glyph at the start of `bytes`, or 0 when it is none.
std::size_t glyphLength(std::string_view bytes, bool utf8) {
  const auto byte = static_cast<unsigned char>(bytes[0]);
  // 0x7F is the delete control, so it is left out here and gets 0 from the UTF-8 branch as well.
  if (byte >= 0x20 && byte < 0x7F) return 1;
  return utf8 ? printableUtf8Length(bytes) : 0;
}

// Empty text passes, so callers that need a number must test for emptiness themselves.
bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

/// The length of a control sequence of the kinds the terminal view builds, or 0.
std::size_t viewSequenceLength(std::string_view bytes) {
  // The caller has only seen the escape byte. The shortest sequence accepted is ESC [ H, three
  // bytes.
  if (bytes.size() < 3 || bytes[1] != '[') return 0;
  std::size_t end = 2;
  while (end < bytes.size() &&
         ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';' || bytes[end] == '?')) {
    ++end;
  }
  if (end == bytes.size()) return 0;
  const std::string_view parameters = bytes.substr(2, end - 2);
  const char final = bytes[end];
  bool known = false;
  if (final == 'h' || final == 'l') {
    known = parameters == "?25" || parameters == "?1049";
  } else if (final == 'J') {
    known = parameters == "2";
  } else if (final == 'H') {
    // "12;40" passes. ";40" and "12;" fail on the position tests, since allDigits accepts an empty
    // part, and "1;2;3" fails because the second part holds a semicolon.
    const std::size_t semicolon = parameters.find(';');
    known = parameters.empty() ||
            (semicolon != std::string_view::npos && allDigits(parameters.substr(0, semicolon)) &&
             allDigits(parameters.substr(semicolon + 1)) && semicolon > 0 &&
             semicolon + 1 < parameters.size());
  } else if (final == 'm') {
    known = true;
    std::size_t start = 0;
    // "0;37" is read as 0, then 37, and start ends at 5, past the length 4. The <= lets an empty
    // last number be read too, so "0;" and a bare ESC [ m are refused.
    while (known && start <= parameters.size()) {
      std::size_t stop = parameters.find(';', start);
      if (stop == std::string_view::npos) stop = parameters.size();
      const std::string_view number = parameters.substr(start, stop - start);
      // Only one or two digits reach stoi, so it can neither throw nor overflow; everything else
      // becomes -1, which no range below accepts.
      const int value = number.empty() || !allDigits(number) || number.size() > 2
                            ? -1
                            : std::stoi(std::string(number));
      known = value == 0 || value == 5 || (value >= 30 && value <= 37) ||
              (value >= 40 && value <= 47) || (value >= 90 && value <= 97);
      start = stop + 1;
    }
  }
  // The end index is that of the final byte, so one is added: for ESC [ 2 J it is 3 and the length
  // is 4.
  return known ? end + 1 : 0;
}

// Walks the output piece by piece. A step of 0 means bytes of no accepted kind, such as a carriage
// return or line feed on its own, and would leave the position where it is.
void checkTerminalBytes(std::string_view out, bool utf8) {
  std::size_t i = 0;
  while (i < out.size()) {
    std::size_t step = 0;
    if (out[i] == '\x1b') {
      step = viewSequenceLength(out.substr(i));
    } else if (out.substr(i, 2) == "\r\n") {
      step = 2;
    } else {
      step = glyphLength(out.substr(i), utf8);
    }
    FUZZ_CHECK(step > 0);
    i += step;
  }
}

// Stricter than the terminal check: an escape byte or a carriage return gives 0 here, and a line
// ends with a bare line feed.
void checkLineBytes(std::string_view out, bool utf8) {
  std::size_t i = 0;
  while (i < out.size()) {
    const std::size_t step = out[i] == '\n' ? 1 : glyphLength(out.substr(i), utf8);
    FUZZ_CHECK(step > 0);
    i += step;
  }
}

/// A terminal emulator that the terminal view's output is fed to.
class Emulator {
 public:
  // The callbacks are set before the reset so that properties it reports reach onProperty. The
  // alternate screen must be enabled, or libvterm would refuse the switch to it and altScreen_
  // would stay false.
  Emulator(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Emulator::onProperty;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  // A copy would free the same terminal twice, and the callbacks would still point into the first
  // object.
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  /// The emulator shows `screen` where the terminal is large enough.
  void checkShows(const ScreenState& screen, int rows, int columns, bool utf8) const {
    FUZZ_CHECK(altScreen_ == (screen.displayMode == graphicsDisplayMode));
    FUZZ_CHECK(cursorVisible_ == screen.cursorVisible);
    // The window may be smaller or larger than the grid, so only the part they share is compared.
    for (int row = 0; row < std::min(rows, gridRows); ++row) {
      for (int column = 0; column < std::min(columns, gridColumns); ++column) {
        VTermScreenCell shown{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &shown);
        const Cell& cell = screen.grid[row][column];
        char32_t glyph = testing::glyphOf(cell.character);
        if (!utf8 && (cell.character < 32 || cell.character > 126)) glyph = '?';
        // libvterm reports a cell nothing was written to as character 0, which looks the same as a
        // space.
        const char32_t seen = shown.chars[0] == 0 ? U' ' : shown.chars[0];
        FUZZ_CHECK(seen == glyph);
        FUZZ_CHECK(VTERM_COLOR_IS_INDEXED(&shown.bg));
        // Bits 0-3 of the attribute are the foreground, 4-6 the background and 7 is blink. For
        // 0x1E the background 1 becomes index 4, and the foreground 14 becomes 8 + ansiColour[6] =
        // 11.
        FUZZ_CHECK(shown.bg.indexed.idx == ansiColour[(cell.attribute >> 4) & 7]);
        if (glyph == U' ') continue;  // a blank shows no foreground and no blink
        const int foreground = cell.attribute & 0x0F;
        FUZZ_CHECK(VTERM_COLOR_IS_INDEXED(&shown.fg));
        FUZZ_CHECK(shown.fg.indexed.idx == (foreground & 8) + ansiColour[foreground & 7]);
        FUZZ_CHECK(static_cast<bool>(shown.attrs.blink) == ((cell.attribute & 0x80) != 0));
      }
    }
    // The screen state counts rows and columns from 1, libvterm from 0. A cursor that is hidden or
    // lies outside the window is not compared.
    if (screen.cursorVisible && screen.cursorRow <= rows && screen.cursorColumn <= columns) {
      VTermPos at{};
      vterm_state_get_cursorpos(vterm_obtain_state(vt_), &at);
      FUZZ_CHECK(at.row == screen.cursorRow - 1 && at.col == screen.cursorColumn - 1);
    }
  }

 private:
  // The text attribute has blue in bit 0 and red in bit 2, ANSI colours the reverse, so 1 and 4
  // change places, as do 3 and 6.
  static constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  static int onProperty(VTermProp property, VTermValue* value, void* self) {
    auto* emulator = static_cast<Emulator*>(self);
    if (property == VTERM_PROP_CURSORVISIBLE) emulator->cursorVisible_ = value->boolean != 0;
    if (property == VTERM_PROP_ALTSCREEN) emulator->altScreen_ = value->boolean != 0;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  bool altScreen_ = false;
};

// Gives either no value, for an argument left out, or one from a range that callers stretch past
// the valid limits so that the error path runs too.
std::optional<int> maybe(FuzzedDataProvider& input, int low, int high) {
  if (!input.ConsumeBool()) return std::nullopt;
  return input.ConsumeIntegralInRange(low, high);
}

}  // namespace
}  // namespace bbstime

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bbstime;
  FuzzedDataProvider input(data, size);
  const bool utf8 = input.ConsumeBool();
  CapturingSink terminalOut;
  CapturingSink lineOut;
  TerminalFlags flags;
  TerminalView terminal(terminalOut, utf8, &flags);
  LineView lines(lineOut, utf8);
  BothViews views(terminal, lines);
  testing::ScriptedKeys keys;
  Console console(views, keys);
  Emulator emulator(terminalOut.windowRows, terminalOut.windowColumns);
  // How much of the terminal output the emulator has already had. It keeps its state between
  // flushes, so feeding a byte twice would apply it twice.
  std::size_t fed = 0;
  console.startConsole();

  // Each round takes at least one byte to choose its operation, so the loop ends.
  while (input.remaining_bytes() > 0) {
    try {
      switch (input.ConsumeIntegralInRange(0, 11)) {
        case 0:
          console.moveCursor(maybe(input, -1, gridRows + 2), maybe(input, -1, gridColumns + 2));
          break;
        case 1:
          console.setColors(maybe(input, -1, 33), maybe(input, -1, 17));
          break;
        case 2:
        case 3:
          console.printText(input.ConsumeRandomLengthString(120));
          break;
        case 4:
          console.endLine();
          break;
        case 5:
          console.clearScreen();
          break;
        case 6:
          console.setDisplayMode(input.ConsumeBool() ? graphicsDisplayMode
                                                     : input.ConsumeIntegralInRange(-1, 20));
          break;
        case 7:
          console.restoreDisplay();
          break;
        case 8:
          console.resetConsole();
          break;
        // The emulator is resized together with the sink, because checkShows compares them at one
        // size; the flag is what tells the terminal view.
        case 9: {
          // The terminal changed size: the next flush redraws what fits.
          terminalOut.windowRows = input.ConsumeIntegralInRange(1, 30);
          terminalOut.windowColumns = input.ConsumeIntegralInRange(1, 90);
          emulator.resize(terminalOut.windowRows, terminalOut.windowColumns);
          flags.resized = 1;
          break;
        }
        case 10:
          console.startConsole();
          break;
        // Reached by 11 alone. The output must be fed after the flush and before the comparison,
        // or the emulator would lag behind the views.
        default: {
          console.flush();
          emulator.feed(std::string_view(terminalOut.out).substr(fed));
          fed = terminalOut.out.size();
          emulator.checkShows(views.shown(), terminalOut.windowRows, terminalOut.windowColumns,
                              utf8);
          break;
        }
      }
    } catch (const RaisedError& raised) {
      // Caught inside the loop, so the run goes on with whatever state the refused call left, and
      // the cursor checks below apply to it too.
      FUZZ_CHECK(raised.code() == error::badArgument);
    }
    FUZZ_CHECK(console.cursorRow() >= 1 && console.cursorRow() <= gridRows);
    FUZZ_CHECK(console.cursorColumn() >= 1 && console.cursorColumn() <= gridColumns);
  }
  console.finish();
  // Checked once over the joined output, finish included, so a sequence or character split between
  // two writes is still seen whole.
  checkTerminalBytes(terminalOut.out, utf8);
  checkLineBytes(lineOut.out, utf8);
  return 0;
}
