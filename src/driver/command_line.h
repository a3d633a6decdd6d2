/// The command line: no argument runs the program; --check and --once choose another
/// run; --help and --version answer on standard output; anything else is a usage
/// error (status 2). An answer on standard output that is lost ends with status 57.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/output_sink.h"

namespace bbstime {

enum class RunMode {
  clock,  // the status screen and the clock loop
  check,  // a dry run that tells what a start would do
  once,   // the start-up, one stamping, the end; no screen
};

struct CommandLine {
  /// Set when the arguments were answered without running.
  std::optional<int> exitStatus;
  RunMode mode = RunMode::clock;
};

/// Answers on `out`, complains on `err`.
CommandLine readCommandLine(int argc, const char* const* argv, OutputSink& out, OutputSink& err);
/// On standard output and standard error.
CommandLine readCommandLine(int argc, const char* const* argv);

/// Writes `answer` to `out` and gives `status`; like any tool, a failure to write it all
/// (a full disk, a closed pipe) is an error instead: "bbstime: cannot write to standard
/// output" on `err` and status 57.
int writeAnswer(std::string_view answer, OutputSink& out, OutputSink& err, int status);

}  // namespace bbstime
