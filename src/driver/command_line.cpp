#include "driver/command_line.h"

#include <iostream>
#include <string_view>

#include "runtime/errors.h"

namespace bbstime {

namespace {

constexpr std::string_view usageLine = "usage: bbstime [--check | --once | --help | --version]\n";

constexpr std::string_view helpText =
    "usage: bbstime [--check | --once | --help | --version]\n"
    "\n"
    "Shows a live clock and keeps the local time written into the BBS screen files\n"
    "listed in TIME.INI of the current directory. Alt-X (or ESC x) quits.\n"
    "\n"
    "  (none)     the status screen; stamps every copy at the TIME.INI interval\n"
    "  --check    dry run: reads TIME.INI and every screen, tells what a start would\n"
    "             do; writes and creates nothing\n"
    "  --once     the start-up as usual, every copy stamped once, the end; draws no\n"
    "             screen and prints nothing unless something is wrong\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 normal end (--check: a start would run); 1 a copy's length differs\n"
    "from its template's, nothing stamped; 2 bad argument; 3 another bbstime is\n"
    "stamping this board; 7 out of memory; any other the number of the error report\n"
    "(\"Error 53 at pgm-ctr: 42\" exits with 53).\n"
    "\n"
    "More in man bbstime.\n";

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err) {
  if (argc <= 1) return {};
  const std::string_view argument = argv[1];
  if (argc == 2) {
    if (argument == "--help") {
      out << helpText;
      return {exitStatus::normal};
    }
    if (argument == "--version") {
      out << "bbstime " << BBSTIME_VERSION << '\n';
      return {exitStatus::normal};
    }
    if (argument == "--check") return {std::nullopt, RunMode::check};
    if (argument == "--once") return {std::nullopt, RunMode::once};
  }
  err << usageLine;
  return {exitStatus::usage};
}

CommandLine readCommandLine(int argc, const char* const* argv) {
  return readCommandLine(argc, argv, std::cout, std::cerr);
}

}  // namespace bbstime
