#include "runtime/errors.h"

#include <string>

namespace bbstime {

void raiseError(ErrorCode code, SourceLocation where) {
  throw RaisedError(code, errorLocation(where));
}

void endProgram(int exitStatus) {
  throw ProgramEnd(exitStatus);
}

void requireTextLength(std::size_t length, SourceLocation where) {
  if (length > maxTextLength) raiseError(error::textTooLong, where);
}

ByteString reportNumberText(long long number) {
  ByteString text(1, number < 0 ? '-' : ' ');
  unsigned long long magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                            : static_cast<unsigned long long>(number);
  text += std::to_string(magnitude);
  return text;
}

ByteString errorReportText(ErrorCode code, std::uint32_t location) {
  ByteString report = "Error" + reportNumberText(code);
  if (location != 0) report += " at pgm-ctr:" + reportNumberText(location);
  return report;
}

}  // namespace bbstime
