/// Diagnostics: the one line a failure leaves for a log besides the screen,
/// "bbstime: " and what went wrong on which file. It goes to standard error only where
/// that is not a terminal (a journal, a file, a pipe), so the 80 x 25 screen stays
/// clean; when standard error is the journal the line opens with "<3>", the journal's
/// mark for the error priority.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/byte_string.h"
#include "runtime/output_sink.h"

namespace bbstime {

class Diagnostics {
 public:
  /// Writes nowhere.
  Diagnostics() = default;
  /// Writes every line to `out`, marked for the journal when `journal`.
  Diagnostics(OutputSink& out, bool journal) : out_(&out), journal_(journal) {}

  /// One line: "bbstime: " + what, and a line end.
  void write(const ByteString& what);
  bool writes() const { return out_ != nullptr; }

 private:
  OutputSink* out_ = nullptr;
  bool journal_ = false;
};

/// The line as written: "<3>" when for the journal, "bbstime: ", `what` with every byte
/// outside 32-126 (a line end too) shown as \xNN, so it stays one line and sends no
/// terminal a control, and "\n".
ByteString diagnosticLine(const ByteString& what, bool journal);

/// Whether JOURNAL_STREAM's value, "device:inode" in decimal, names the file with
/// this device and inode number (the journal sets it for the stream it gave).
bool journalStreamNames(std::string_view value, std::uint64_t device, std::uint64_t inode);

}  // namespace bbstime
