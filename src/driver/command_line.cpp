#include "driver/command_line.h"

#include <iostream>
#include <string_view>

#include "runtime/errors.h"

namespace bbstime {

namespace {

constexpr std::string_view usageLine = "usage: bbstime [--help | --version]\n";

constexpr std::string_view helpText =
    "usage: bbstime [--help | --version]\n"
    "\n"
    "Shows a live clock and keeps the local time written into the BBS screen files\n"
    "listed in TIME.INI of the current directory. Alt-X (or ESC x) quits.\n"
    "\n"
    "Exit status: 0 normal end, 1 screen length problem, 2 usage,\n"
    "otherwise the number of the error report.\n";

}  // namespace

std::optional<int> handleCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
  if (argc <= 1) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argc == 2 && argument == "--help") {
    out << helpText;
    return exitStatus::normal;
  }
  if (argc == 2 && argument == "--version") {
    out << "bbstime " << BBSTIME_VERSION << '\n';
    return exitStatus::normal;
  }
  err << usageLine;
  return exitStatus::usage;
}

std::optional<int> handleCommandLine(int argc, const char* const* argv) {
  return handleCommandLine(argc, argv, std::cout, std::cerr);
}

}  // namespace bbstime
