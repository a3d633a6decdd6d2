#include "runtime/errors.h"

#include <string>

namespace bbstime {

void raiseError(ErrorCode code, SourceLocation where) {
  throw RaisedError(code, errorLocation(where));
}

void raiseError(ErrorCode code, ErrorContext context, SourceLocation where) {
  throw RaisedError(code, errorLocation(where), std::move(context));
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

ByteString errorMeaning(ErrorCode code) {
  switch (code) {
    case error::badArgument:
      return "bad argument";
    case error::noTextForm:
      return "number has no text form";
    case error::outOfMemory:
      return "out of memory";
    case error::tooManyTexts:
      return "out of text space";
    case error::textTooLong:
      return "text too long";
    case error::outOfPaper:
      return "out of paper";
    case error::internalFailure:
      return "internal failure";
    case error::numberNotOpen:
      return "file number not open";
    case error::fileNotFound:
      return "file not found";
    case error::wrongFileMode:
      return "wrong file mode";
    case error::numberAlreadyOpen:
      return "file number already open";
    case error::deviceFailure:
      return "device failure";
    case error::diskFull:
      return "disk full";
    case error::noItemLeft:
      return "no item left to read";
    case error::badFileName:
      return "bad file name";
    case error::tooManyFiles:
      return "too many open files";
    case error::deviceUnavailable:
      return "device unavailable";
    case error::permissionDenied:
      return "permission denied";
    case error::driveNotReady:
      return "drive not ready";
    case error::mediaFailure:
      return "input/output error";
    case error::renameAcrossDevices:
      return "not the same device";
    case error::accessRefused:
      return "access refused";
    case error::pathNotFound:
      return "path not found";
    case error::memoryDamaged:
      return "memory damaged";
    default:
      return "error";
  }
}

ByteString errorProblemText(const RaisedError& raised) {
  const ErrorContext& context = raised.context();
  ByteString text;
  if (!context.file.empty()) text = context.file + ": ";
  text += context.problem.empty() ? errorMeaning(raised.code()) : context.problem;
  return text;
}

ByteString errorDiagnosticText(const RaisedError& raised) {
  return errorReportText(raised.code(), raised.location()) + ": " + errorProblemText(raised);
}

}  // namespace bbstime
