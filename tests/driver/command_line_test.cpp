/*
 * Checks how a command line becomes a run mode or an immediate answer, and how the start-up memory
 * check behaves. The parsing cases go through answer(), which gives readCommandLine a pipe for
 * standard output and a collecting sink for errors, then returns both texts with the status and
 * mode. The cases about failed writes set up their own descriptors, because they need an output
 * that refuses every byte.
 */
#include "driver/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "runtime/os/fd_sink.h"
#include "runtime/os/process.h"
#include "support/fakes.h"
#include "support/signal_child.h"

namespace bbstime {
namespace {

struct Answer {
  // Empty when the program should go on and run in `mode`; a value means it ends at once with that
  // status.
  std::optional<int> status;
  RunMode mode = RunMode::clock;
  std::string out, err;
};

/// Everything read from `fd` until its end.
std::string readToEnd(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t got = 0;
  // read gives 0 once every write end is closed and -1 on an error; either one ends the loop.
  while ((got = read(fd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<std::size_t>(got));
  return text;
}

/// Standard output is a real pipe, which takes the longest answer whole.
Answer answer(std::vector<const char*> args) {
  // The name takes the place of argv[0]. The vector has no null pointer after its last argument,
  // so the count passed below is the only end marker.
  args.insert(args.begin(), "bbstime");
  int fds[2];
  // Not ASSERT_EQ, which returns without a value and so does not compile in a function that
  // returns an Answer.
  EXPECT_EQ(pipe(fds), 0);
  FdSink out(fds[1]);
  testing::CollectedOutput err;
  Answer result;
  const CommandLine line = readCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  // Must come before readToEnd: while this write end is open, the read would wait for more instead
  // of seeing the end.
  close(fds[1]);
  result.status = line.exitStatus;
  result.mode = line.mode;
  result.out = readToEnd(fds[0]);
  close(fds[0]);
  result.err = err.text;
  return result;
}

TEST(CommandLine, NoArgumentRunsTheClockAndTheOptionsTheirRuns) {
  for (const auto& [args, mode] : std::vector<std::pair<std::vector<const char*>, RunMode>>{
           {{}, RunMode::clock}, {{"--check"}, RunMode::check}, {{"--once"}, RunMode::once}}) {
    const Answer run = answer(args);
    EXPECT_EQ(run.status, std::nullopt);
    EXPECT_EQ(run.mode, mode);
    EXPECT_TRUE(run.out.empty() && run.err.empty());
  }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  const Answer help = answer({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: bbstime [--check | --once | --help | --version]\n"));
  for (const char* option : {"--check", "--once", "--help", "--version"}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
  for (const char* status : {"0 ", "1 ", "2 ", "3 ", "7 "}) {
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  }
  EXPECT_TRUE(help.out.ends_with("man bbstime.\n"));
  EXPECT_TRUE(help.err.empty());
  const Answer version = answer({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "bbstime 3.1\n");
}

// Arguments are judged from the left: in "--once x" the option is accepted and x is one too many,
// while in "x --once" x itself is unknown. Nothing is matched by prefix, and an empty argument is
// refused like any other.
TEST(CommandLine, AnythingElseIsAUsageErrorThatNamesTheRefusedArgument) {
  struct Case {
    std::vector<const char*> args;
    std::string complaint;
  };
  const Case cases[] = {{{"-h"}, "unknown argument '-h'"},
                        {{"TIME.INI"}, "unknown argument 'TIME.INI'"},
                        {{"--help", "--version"}, "unexpected argument '--version'"},
                        {{"--versions"}, "unknown argument '--versions'"},
                        {{""}, "unknown argument ''"},
                        {{"--check", "--once"}, "unexpected argument '--once'"},
                        {{"--once", "x"}, "unexpected argument 'x'"},
                        {{"x", "--once"}, "unknown argument 'x'"},
                        {{"-c"}, "unknown argument '-c'"}};
  for (const auto& c : cases) {
    const Answer wrong = answer(c.args);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.out.empty());
    EXPECT_EQ(wrong.err, "bbstime: " + c.complaint +
                             "\nusage: bbstime [--check | --once | --help | --version]\n");
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAnError) {
  for (const char* option : {"--help", "--version"}) {
    // This device opens normally but fails every write with ENOSPC, so the failure comes from
    // writing and not from opening.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    FdSink out(full);
    testing::CollectedOutput err;
    const char* args[] = {"bbstime", option};
    const CommandLine line = readCommandLine(2, args, out, err);
    close(full);
    EXPECT_EQ(line.exitStatus, 57) << option;
    EXPECT_EQ(err.text, "bbstime: cannot write to standard output\n") << option;
  }
}

TEST(CommandLine, AnAnswerToAClosedPipeIsAnError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With no reader left, a write raises SIGPIPE, which by default ends the process; ignored, it
  // becomes an EPIPE error that can be reported.
  close(fds[0]);
  testing::withSignalsTaken([&] {  // SIGPIPE ignored, as in the program
    FdSink out(fds[1]);
    testing::CollectedOutput err;
    // The 0 passed in does not survive the failed write: 57 comes back.
    EXPECT_EQ(writeAnswer("bbstime 3.1\n", out, err, 0), 57);
    EXPECT_EQ(err.text, "bbstime: cannot write to standard output\n");
  });
  close(fds[1]);
}

TEST(StartUpMemoryCheck, RefusesWhatCannotBeHad) {
  EXPECT_TRUE(memoryAvailable(8u << 20));
  // Half of the size_t range, 2^63 - 1 bytes where size_t has 64 bits, is more than a process can
  // map however much memory is free.
  EXPECT_FALSE(memoryAvailable(static_cast<std::size_t>(-1) / 2));
}

TEST(StartUpMemoryCheck, TouchesNoPageOfWhatItAsksFor) {
  auto minorFaults = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
  };
  EXPECT_TRUE(memoryAvailable(8u << 20));  // the code and the stack it needs are in now
  const long before = minorFaults();
  // Touching the memory would show clearly: with 4 KiB pages, 8 MiB is 2048 pages, so twenty calls
  // could add 40960 faults.
  for (int i = 0; i < 20; ++i) memoryAvailable(8u << 20);
  EXPECT_EQ(minorFaults() - before, 0);
}

}  // namespace
}  // namespace bbstime
