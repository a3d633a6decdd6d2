/// The command line: no argument runs the program; --help and --version answer on
/// standard output; anything else is a usage error (status 2).
#pragma once

#include <optional>
#include <ostream>

namespace bbstime {

/// The exit status when the arguments are answered without running, else nullopt.
std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err);
std::optional<int> handleCommandLine(int argc, const char* const* argv);

}  // namespace bbstime
