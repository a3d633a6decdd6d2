/*
 * Turns the arguments into either a finished exit status or the mode of a run. The first argument
 * is matched against the known words before the count is looked at, so an unknown word is what
 * gets named even when more follow it. Answers go through writeAnswer, whose status becomes the
 * result, and refusals go to `err`. The overload without sinks wraps the two standard descriptors
 * and hands over to the other.
 */
#include "driver/command_line.h"

#include <string_view>

#include "runtime/byte_string.h"
#include "runtime/errors.h"
#include "runtime/os/fd_sink.h"

namespace bbstime {

namespace {

constexpr std::string_view usageLine = "usage: bbstime [--check | --once | --help | --version]\n";

// The first line repeats usageLine, so a new option has to go into both.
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
    "stamping this board; 7 out of memory; 128 + N --check stopped by signal N; any\n"
    "other the number of the error report (\"Error 53 at pgm-ctr: 42\" exits with 53).\n"
    "\n"
    "More in man bbstime.\n";

// "bbstime --foo" gives "bbstime: unknown argument '--foo'" and the usage line, joined and sent in
// one write.
CommandLine refused(std::string_view argument, std::string_view why, OutputSink& err) {
  ByteString complaint = "bbstime: ";
  complaint.append(why).append(" '").append(argument).append("'\n").append(usageLine);
  err.write(complaint);
  return {exitStatus::usage};
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv, OutputSink& out, OutputSink& err) {
  // argv[1] is read only past this test. An argc of 0 passes here like 1 and leaves the defaults:
  // clock mode, no exit status.
  if (argc <= 1) return {};
  const std::string_view argument = argv[1];
  const bool known = argument == "--help" || argument == "--version" || argument == "--check" ||
                     argument == "--once";
  if (!known) return refused(argument, "unknown argument", err);
  // Options do not combine: "--check --once" is refused, and '--once' is the word named.
  if (argc > 2) return refused(argv[2], "unexpected argument", err);
  if (argument == "--help") return {writeAnswer(helpText, out, err, exitStatus::normal)};
  if (argument == "--version") {
    const ByteString version = ByteString("bbstime ") + BBSTIME_VERSION + "\n";
    return {writeAnswer(version, out, err, exitStatus::normal)};
  }
  // Only --check and --once are left here; the empty exit status tells the caller to go on and
  // run.
  return {std::nullopt, argument == "--check" ? RunMode::check : RunMode::once};
}

CommandLine readCommandLine(int argc, const char* const* argv) {
  FdSink standardOutput(standardOutputFd);
  FdSink standardError(standardErrorFd);
  return readCommandLine(argc, argv, standardOutput, standardError);
}

int writeAnswer(std::string_view answer, OutputSink& out, OutputSink& err, int status) {
  out.write(answer);
  // Asked after the write, which returns nothing itself. The given status is dropped on a failure,
  // so a check whose verdict was 1 also ends as a device failure when its report is lost.
  if (!out.failed()) return status;
  err.write("bbstime: cannot write to standard output\n");
  return error::deviceFailure;
}

}  // namespace bbstime
