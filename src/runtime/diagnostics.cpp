/*
 * Turns each message into one finished line, marked first when it is for the journal, and hands it
 * to the sink in a single write. The public calls differ only in priority, except that info is
 * dropped without a journal.
 */
#include "runtime/diagnostics.h"

namespace bbstime {

void Diagnostics::write(const ByteString& what) {
  writeLine(what, LogPriority::error);
}

void Diagnostics::warn(const ByteString& what) {
  writeLine(what, LogPriority::warning);
}

void Diagnostics::notice(const ByteString& what) {
  writeLine(what, LogPriority::notice);
}

void Diagnostics::note(const ByteString& what) {
  if (journal_) writeLine(what, LogPriority::info);
}

void Diagnostics::writeLine(const ByteString& what, LogPriority priority) {
  if (out_ == nullptr) return;
  ByteString line = journal_ ? journalMark(priority) : ByteString();
  line += "bbstime: ";
  line += shown(what);
  line += '\n';
  out_->write(line);
}

ByteString journalMark(LogPriority priority) {
  // Every priority is one digit.
  ByteString mark = "<0>";
  // Overwrites the 0 between the brackets, so a warning (4) gives "<4>".
  mark[1] = static_cast<char>('0' + static_cast<int>(priority));
  return mark;
}

ByteString shown(const ByteString& text) {
  constexpr char hexDigits[] = "0123456789ABCDEF";
  ByteString out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed; as unsigned, byte 0xE9 shifts to 14, a valid index, and gives
    // \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) {
      out += c;
    } else {
      out += "\\x";
      out += hexDigits[byte >> 4];
      out += hexDigits[byte & 15];
    }
  }
  return out;
}

}  // namespace bbstime
