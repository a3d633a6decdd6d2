#include "runtime/diagnostics.h"

#include "runtime/shown.h"
#include "runtime/whole_number.h"

namespace bbstime {

void Diagnostics::write(const ByteString& what) {
  if (out_ != nullptr) out_->write(diagnosticLine(what, journal_));
}

void Diagnostics::warn(const ByteString& what) {
  if (out_ != nullptr) out_->write(diagnosticLine(what, journal_, LogPriority::warning));
}

void Diagnostics::notice(const ByteString& what) {
  if (out_ != nullptr) out_->write(diagnosticLine(what, journal_, LogPriority::notice));
}

void Diagnostics::note(const ByteString& what) {
  if (out_ != nullptr && journal_) out_->write(diagnosticLine(what, true, LogPriority::info));
}

ByteString journalMark(LogPriority priority) {
  // Every priority is one digit.
  ByteString mark = "<0>";
  mark[1] = static_cast<char>('0' + static_cast<int>(priority));
  return mark;
}

ByteString diagnosticLine(const ByteString& what, bool journal, LogPriority priority) {
  ByteString line = journal ? journalMark(priority) : ByteString();
  line += "bbstime: ";
  line += shown(what);
  line += '\n';
  return line;
}

bool journalStreamNames(std::string_view value, std::uint64_t device, std::uint64_t inode) {
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  return wholeNumber(value.substr(0, colon)) == device &&
         wholeNumber(value.substr(colon + 1)) == inode;
}

}  // namespace bbstime
