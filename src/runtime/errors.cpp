/*
 * Raises errors and the normal end as exceptions, turns them back into values around a run, and
 * words the reports. A raise unwinds to failureOf, which returns it as an optional; ProgramEnd
 * matches neither handler there and goes on to runCaught, which maps either outcome to an exit
 * status. The diagnostic text joins the report (code and location) to the problem text, which
 * falls back on a table of meanings.
 */
#include "runtime/errors.h"

#include <string>

namespace bbstime {

void raiseError(ErrorCode code, SourceLocation where) {
  throw RaisedError(code, where.line());
}

void raiseError(ErrorCode code, ErrorContext context, SourceLocation where) {
  throw RaisedError(code, where.line(), std::move(context));
}

void endProgram(int exitStatus) {
  throw ProgramEnd(exitStatus);
}

std::optional<RaisedError> failureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const RaisedError& raised) {
    return raised;
  } catch (const std::bad_alloc&) {
    // Location 0 makes errorReportText leave out the place, so the report is just "Error 7".
    return RaisedError(error::outOfMemory, 0);
  }
  return std::nullopt;
}

int runCaught(const std::function<void()>& body, std::optional<RaisedError>& failure) {
  try {
    // When ProgramEnd is thrown this assignment never happens, so `failure` keeps what the caller
    // had in it.
    failure = failureOf(body);
  } catch (const ProgramEnd& end) {
    return end.exitStatus();
  }
  return failure ? failure->code() : exitStatus::normal;
}

void requireTextLength(std::size_t length, SourceLocation where) {
  // A text of exactly maxTextLength bytes still passes.
  if (length > maxTextLength) raiseError(error::textTooLong, where);
}

namespace {

/// A blank (or "-" when negative) and the decimal digits: 62 gives " 62".
ByteString reportNumberText(long long number) {
  ByteString text(1, number < 0 ? '-' : ' ');
  // Negating in unsigned arithmetic wraps instead of overflowing, so even the smallest long long
  // has a magnitude; -5 gives 5 after the minus sign.
  unsigned long long magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                            : static_cast<unsigned long long>(number);
  text += std::to_string(magnitude);
  return text;
}

struct CodeMeaning {
  ErrorCode code;
  const char* words;
};

constexpr CodeMeaning codeMeanings[] = {
    {error::badArgument, "bad argument"},
    {error::outOfMemory, "out of memory"},
    {error::textTooLong, "text too long"},
    {error::internalFailure, "internal failure"},
    {error::numberNotOpen, "file number not open"},
    {error::fileNotFound, "file not found"},
    {error::wrongFileMode, "wrong file mode"},
    {error::numberAlreadyOpen, "file number already open"},
    {error::deviceFailure, "device failure"},
    {error::diskFull, "disk full"},
    {error::noItemLeft, "no item left to read"},
    {error::badFileName, "bad file name"},
    {error::tooManyFiles, "too many open files"},
    {error::deviceUnavailable, "device unavailable"},
    {error::lockedOrReadOnly, "permission denied"},
    {error::mediaFailure, "input/output error"},
    {error::renameAcrossDevices, "not the same device"},
    {error::accessRefused, "access refused"},
    {error::pathNotFound, "path not found"},
};

/// A few words on what a code means ("file not found"), for a raise that gave none.
ByteString errorMeaning(ErrorCode code) {
  // A code that is not in the table falls through to the plain word "error".
  for (const CodeMeaning& meaning : codeMeanings) {
    if (meaning.code == code) return meaning.words;
  }
  return "error";
}

}  // namespace

ByteString errorReportText(ErrorCode code, std::uint32_t location) {
  ByteString report = "Error" + reportNumberText(code);
  if (location != 0) report += " at pgm-ctr:" + reportNumberText(location);
  return report;
}

ByteString errorProblemText(const RaisedError& raised) {
  const ErrorContext& context = raised.context();
  ByteString text;
  // File and problem are independent: code 53 with only the file TIME.INI gives "TIME.INI: file
  // not found".
  if (!context.file.empty()) text = context.file + ": ";
  text += context.problem.empty() ? errorMeaning(raised.code()) : context.problem;
  return text;
}

ByteString errorDiagnosticText(const RaisedError& raised) {
  return errorReportText(raised.code(), raised.location()) + ": " + errorProblemText(raised);
}

}  // namespace bbstime
