#include "runtime/diagnostics.h"

#include <charconv>

#include "runtime/shown.h"

namespace bbstime {

namespace {

bool readNumber(std::string_view text, std::uint64_t& number) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, number);
  return problem == std::errc() && stop == end;
}

}  // namespace

void Diagnostics::write(const ByteString& what) {
  if (out_ != nullptr) out_->write(diagnosticLine(what, journal_));
}

ByteString diagnosticLine(const ByteString& what, bool journal) {
  ByteString line = journal ? "<3>bbstime: " : "bbstime: ";
  line += shown(what);
  line += '\n';
  return line;
}

bool journalStreamNames(std::string_view value, std::uint64_t device, std::uint64_t inode) {
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  std::uint64_t namedDevice = 0;
  std::uint64_t namedInode = 0;
  return readNumber(value.substr(0, colon), namedDevice) &&
         readNumber(value.substr(colon + 1), namedInode) && namedDevice == device &&
         namedInode == inode;
}

}  // namespace bbstime
