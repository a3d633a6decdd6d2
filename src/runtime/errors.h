/// Error codes, raiseError and the normal end. Both leave the current operation by
/// throwing, so destructors close files and give the terminal back on every path, to
/// the one place that catches them: failureOf (runCaught adds the normal end), in which
/// a run, --check and the load of a set do their work.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <source_location>
#include <utility>

#include "runtime/byte_string.h"

namespace bbstime {

using ErrorCode = int;

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Stand-in for analysis tools whose compiler lacks std::source_location.
class SourceLocation {
 public:
  static constexpr SourceLocation current(std::uint_least32_t line = __builtin_LINE()) {
    return SourceLocation(line);
  }
  constexpr std::uint_least32_t line() const { return line_; }

 private:
  constexpr explicit SourceLocation(std::uint_least32_t line) : line_(line) {}
  std::uint_least32_t line_;
};
#endif

namespace error {
inline constexpr ErrorCode badArgument = 5;
inline constexpr ErrorCode outOfMemory = 7;
inline constexpr ErrorCode textTooLong = 15;
inline constexpr ErrorCode internalFailure = 51;
inline constexpr ErrorCode numberNotOpen = 52;
inline constexpr ErrorCode fileNotFound = 53;
inline constexpr ErrorCode wrongFileMode = 54;
inline constexpr ErrorCode numberAlreadyOpen = 55;
inline constexpr ErrorCode deviceFailure = 57;
inline constexpr ErrorCode diskFull = 61;
inline constexpr ErrorCode noItemLeft = 62;
inline constexpr ErrorCode badFileName = 64;
inline constexpr ErrorCode tooManyFiles = 67;
inline constexpr ErrorCode deviceUnavailable = 68;
inline constexpr ErrorCode lockedOrReadOnly = 70;
inline constexpr ErrorCode mediaFailure = 72;
inline constexpr ErrorCode renameAcrossDevices = 74;
inline constexpr ErrorCode accessRefused = 75;
inline constexpr ErrorCode pathNotFound = 76;
}  // namespace error

/// Exit statuses besides an ErrorCode after an error report.
namespace exitStatus {
inline constexpr int normal = 0;
inline constexpr int problemScreen = 1;
inline constexpr int usage = 2;
inline constexpr int programTooBig = 7;
/// Another bbstime holds the board's lock: this one ends before reading a file.
inline constexpr int boardInUse = 3;
/// Plus the signal's number: --check ended by a termination signal.
inline constexpr int interrupted = 128;
}  // namespace exitStatus

/// What went wrong, in words, and on which file, for the diagnostic line of a log.
/// Either may be empty; the code and the location alone make the report.
struct ErrorContext {
  ByteString file;     // the path as the program was given it ("STAMPED\WELCOME.SCR")
  ByteString problem;  // "no such file"
};

/// Thrown by raiseError; caught only by failureOf.
class RaisedError : public std::exception {
 public:
  RaisedError(ErrorCode code, std::uint32_t location, ErrorContext context = {})
      : code_(code), location_(location), context_(std::move(context)) {}
  ErrorCode code() const { return code_; }
  std::uint32_t location() const { return location_; }
  const ErrorContext& context() const { return context_; }
  const char* what() const noexcept override { return "bbstime error"; }

 private:
  ErrorCode code_;
  std::uint32_t location_;
  ErrorContext context_;
};

/// Thrown by endProgram; caught only by runCaught.
class ProgramEnd : public std::exception {
 public:
  explicit ProgramEnd(int exitStatus) : exitStatus_(exitStatus) {}
  int exitStatus() const { return exitStatus_; }
  const char* what() const noexcept override { return "bbstime end"; }

 private:
  int exitStatus_;
};

/// Reports `code` as raised by the call at `where`; never returns. Callers release
/// nothing by hand: whatever they were building is simply not stored. The location is
/// the line of `where`, the same in every run of one build (0: no place known).
[[noreturn]] void raiseError(ErrorCode code, SourceLocation where = SourceLocation::current());
/// The same, telling a log which file and what went wrong.
[[noreturn]] void raiseError(ErrorCode code, ErrorContext context,
                             SourceLocation where = SourceLocation::current());

/// Runs `allocate`, code that asks for memory, and gives what it returns. When the memory
/// cannot be had, raises 7 as the call at `where`: this is where a failed allocation
/// becomes an ErrorCode. One anywhere else reaches failureOf, which makes it 7 with no
/// location.
template <class Allocate>
decltype(auto) allocateOrRaise(Allocate&& allocate,
                               SourceLocation where = SourceLocation::current()) {
  try {
    return allocate();
  } catch (const std::bad_alloc&) {
    raiseError(error::outOfMemory, where);
  }
}

/// The normal end; never returns.
[[noreturn]] void endProgram(int exitStatus = exitStatus::normal);

/// Runs `body`: the error it raised, or nullopt when it returned. The one place a
/// RaisedError is caught, and an allocation that failed where no raise placed it (7
/// with no location). The normal end passes through.
std::optional<RaisedError> failureOf(const std::function<void()>& body);
/// failureOf with the normal end caught too, around a whole run: `failure` takes the
/// error; the exit status is normal when `body` returns, a ProgramEnd's status, or the
/// error's code.
int runCaught(const std::function<void()>& body, std::optional<RaisedError>& failure);

/// Raises 15 when a text of `length` bytes would be longer than maxTextLength.
void requireTextLength(std::size_t length, SourceLocation where = SourceLocation::current());

/// "Error" and the code, then " at pgm-ctr:" and the location when it is known; each
/// number after a blank, or a "-" when it is negative: "Error 53 at pgm-ctr: 42".
ByteString errorReportText(ErrorCode code, std::uint32_t location);

/// What went wrong on which file, for a log: "TIME.INI: no such file"; the code's
/// meaning alone when the raise named neither.
ByteString errorProblemText(const RaisedError& raised);

/// The report text, then ": " and the problem text:
/// "Error 53 at pgm-ctr: 137: TIME.INI: no such file".
ByteString errorDiagnosticText(const RaisedError& raised);

}  // namespace bbstime
