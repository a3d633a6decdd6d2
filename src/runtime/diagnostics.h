/// Diagnostics: the one line a failure leaves for a log besides the screen,
/// "bbstime: " and what went wrong on which file, the warnings of a start and the
/// notice of a clock step. They go to standard error only where that is not a terminal
/// (a journal, a file, a pipe), so the 80 x 25 screen stays clean; when standard error
/// is the journal a line opens with the journal's mark of its priority ("<3>" error,
/// "<4>" warning, "<5>" notice, "<6>" info), and info lines (one per stamping) go to
/// the journal alone.
#pragma once

#include "runtime/byte_string.h"
#include "runtime/output_sink.h"

namespace bbstime {

/// The journal's priorities the lines use.
enum class LogPriority { error = 3, warning = 4, notice = 5, info = 6, debug = 7 };

class Diagnostics {
 public:
  /// Writes nowhere.
  Diagnostics() = default;
  /// Writes every line to `out`, marked for the journal when `journal`.
  Diagnostics(OutputSink& out, bool journal) : out_(&out), journal_(journal) {}

  /// One line, an error: "bbstime: " and `what` with every byte outside 32-126 (a line
  /// end too) shown as \xNN, so it stays one line and sends no terminal a control, then
  /// a line end.
  void write(const ByteString& what);
  /// The same at the warning priority: something a sysop should mend, no failure.
  void warn(const ByteString& what);
  /// The same at the notice priority: an event worth knowing of (a step of the clock).
  void notice(const ByteString& what);
  /// The same at the info priority, written to the journal only: a plain log file
  /// would grow by it every minute.
  void note(const ByteString& what);
  bool writes() const { return out_ != nullptr; }

 private:
  /// The line as written: the priority's mark ("<3>") first when for the journal.
  void writeLine(const ByteString& what, LogPriority priority);

  OutputSink* out_ = nullptr;
  bool journal_ = false;
};

/// The journal's mark of `priority`: "<3>" for an error.
ByteString journalMark(LogPriority priority);

/// A text from a file or TIME.INI made safe to print on one line of a terminal or a log.
/// Bytes 32 to 126 stay as they are; every other byte (controls, DEL, and the 8-bit
/// bytes that some terminals take as controls) becomes \xNN in upper-case hex.
ByteString shown(const ByteString& text);

}  // namespace bbstime
