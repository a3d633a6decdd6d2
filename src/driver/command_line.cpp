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
    "SIGUSR1 reloads TIME.INI and the screens (SIGHUP too when there is no terminal);\n"
    "SIGTERM, SIGINT and SIGQUIT end it.\n"
    "\n"
    "Exit status: 0 normal end (--check: a start would run); 1 a copy's length differs\n"
    "from its template's, nothing stamped; 2 bad argument; 3 another bbstime is\n"
    "stamping this board; 7 out of memory; any other the number of the error report\n"
    "(\"Error 53 at pgm-ctr: 42\" exits with 53).\n"
    "\n"
    "More in man bbstime.\n";

/// The answer to --help or --version: like any tool, a failure to write it (a full disk,
/// a closed pipe) is an error, reported on standard error.
CommandLine answered(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return {exitStatus::normal};
  err << "bbstime: cannot write to standard output\n";
  return {error::deviceFailure};
}

CommandLine refused(std::string_view argument, std::string_view why, std::ostream& err) {
  err << "bbstime: " << why << " '" << argument << "'\n" << usageLine;
  return {exitStatus::usage};
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err) {
  if (argc <= 1) return {};
  const std::string_view argument = argv[1];
  const bool known = argument == "--help" || argument == "--version" || argument == "--check" ||
                     argument == "--once";
  if (!known) return refused(argument, "unknown argument", err);
  if (argc > 2) return refused(argv[2], "unexpected argument", err);
  if (argument == "--help") {
    out << helpText;
    return answered(out, err);
  }
  if (argument == "--version") {
    out << "bbstime " << BBSTIME_VERSION << '\n';
    return answered(out, err);
  }
  return {std::nullopt, argument == "--check" ? RunMode::check : RunMode::once};
}

CommandLine readCommandLine(int argc, const char* const* argv) {
  return readCommandLine(argc, argv, std::cout, std::cerr);
}

}  // namespace bbstime
