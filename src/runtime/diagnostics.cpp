#include "runtime/diagnostics.h"

#include "runtime/shown.h"
#include "runtime/whole_number.h"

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
  mark[1] = static_cast<char>('0' + static_cast<int>(priority));
  return mark;
}

bool journalStreamNames(std::string_view value, std::uint64_t device, std::uint64_t inode) {
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  return wholeNumber(value.substr(0, colon)) == device &&
         wholeNumber(value.substr(colon + 1)) == inode;
}

}  // namespace bbstime
