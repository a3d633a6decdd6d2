/// The command line: no argument runs the program; --check and --once choose another
/// run; --help and --version answer on standard output; anything else is a usage
/// error (status 2).
#pragma once

#include <optional>
#include <ostream>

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

CommandLine readCommandLine(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err);
CommandLine readCommandLine(int argc, const char* const* argv);

}  // namespace bbstime
