// The real program in a terminal and behind pipes: the live-time line, the ends
// (Alt-X, termination signals, an error report) and what they hand back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "e2e/harness.h"
#include "support/case_name.h"

namespace bbstime::e2e {
namespace {

// Seconds 10: the minute stays the same for the length of any of these tests.
constexpr const char* steadyMinute = "@2026-12-21 14:34:10";

// Each test gets a new fixture object and with it a folder of its own, so no test sees the
// TIME.INI or the copies of another.
class LiveClock : public ::testing::Test {
 protected:
  // Writes TIME.INI before the program can start. The template list is empty, so there is nothing
  // to stamp and these tests watch only the time lines. A test may still change the returned
  // Launch, as long as it does so before it opens the session.
  Launch launch(const std::string& format) {
    scratch.write("TIME.INI", timeIni("OUT\\", format, "One", {}));
    Launch l;
    l.workDir = scratch.path();
    l.fakeTime = steadyMinute;
    return l;
  }

  // As a fixture member it outlives the sessions, which are local to the test bodies, so the
  // working folder is still there while a program runs.
  TempDir scratch;
};

// Both end columns are included. The checks are EXPECTs, so one call reports each wrong cell with
// its place instead of stopping at the first.
void expectColours(const PtySession& s, int row, int first, int last, int fg, int bg) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(s.foreground(row, column), fg) << "row " << row << " column " << column;
    EXPECT_EQ(s.background(row, column), bg) << "row " << row << " column " << column;
  }
}

/// What every normal end shares: the screen stays, the cursor shows again at the start
/// of a row below the time lines, and the terminal settings are as they were.
void expectHandedBack(PtySession& s, const std::string& liveLine) {
  // Call this only after waitExit: while the clock runs the cursor is hidden and the keyboard is
  // raw, so the checks below would fail.
  EXPECT_EQ(s.text(17, 30, 50), liveLine) << screenDump(s);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_FALSE(s.altScreen());
  auto [row, column] = s.cursor();
  EXPECT_TRUE(row == 18 || row == 19) << "cursor row " << row;
  EXPECT_EQ(column, 1);
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()))
      << "terminal settings differ after the end";
}

TEST_F(LiveClock, AltXEndsWithTheScreenAndTerminalHandedBack) {
  PtySession s(launch("Military"));
  // The time is padded to eight characters, so the line is 13 + 8 = 21 characters long and fills
  // columns 30 to 50 exactly. Without the three blanks the comparison would never match.
  const std::string liveLine = "Actual Time: 14:34   ";
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == liveLine; })) << screenDump(s);
  expectColours(s, 17, 30, 50, 13, 0);
  EXPECT_FALSE(s.cursorVisible()) << "the cursor is hidden while the clock runs";
  EXPECT_FALSE(s.altScreen());
  termios running = s.settingsNow();
  // The test is true when even one of the three flags is still set, so all of them must be off. It
  // also shows that the settings did change, which gives the later before-and-after comparison its
  // worth.
  EXPECT_FALSE(running.c_lflag & (ECHO | ICANON | ISIG)) << "keyboard not in raw mode";

  s.send("\033x");
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  expectHandedBack(s, liveLine);
}

// How a person or a terminal may type Alt-X besides ESC x in one burst: ESC, then x a
// while later (the program must still run in between), or xterm's 8-bit Alt-X.
struct QuitTyping {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  std::string first;
  Millis pause;
  // Empty when the first string is already the whole key; the test then skips the pause and the
  // check in between.
  std::string second;
};

class QuitFromAnyTerminal : public LiveClock, public ::testing::WithParamInterface<QuitTyping> {};

TEST_P(QuitFromAnyTerminal, EndsAsAltXDoes) {
  PtySession s(launch("Military"));
  const std::string liveLine = "Actual Time: 14:34   ";
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == liveLine; })) << screenDump(s);
  s.send(GetParam().first);
  if (!GetParam().second.empty()) {
    s.settle(GetParam().pause, GetParam().pause * 2);
    // A program that ended on ESC alone would also exit with 0, so without this check the case
    // would pass for the wrong reason.
    EXPECT_TRUE(s.running()) << "ended before the second key";
    s.send(GetParam().second);
  }
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  expectHandedBack(s, liveLine);
}

// The 8-bit form sets the high bit of the letter: x is 0x78, and 0x78 + 0x80 = 0xF8. In UTF-8 the
// character U+00F8 is the two bytes C3 B8.
INSTANTIATE_TEST_SUITE_P(
    Typings, QuitFromAnyTerminal,
    ::testing::Values(QuitTyping{"EscapeThenXAfter300ms", "\033", 300ms, "x"},
                      QuitTyping{"EscapeThenCapitalXAfter1s", "\033", 1000ms, "X"},
                      QuitTyping{"XtermEightBitAltXInUtf8", "\xc3\xb8", 0ms, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class EndSignal : public LiveClock, public ::testing::WithParamInterface<int> {};

TEST_P(EndSignal, EndsLikeAltX) {
  PtySession s(launch("Standard"));
  const std::string liveLine = "Actual Time: 02:34 PM";
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == liveLine; })) << screenDump(s);
  expectColours(s, 17, 30, 50, 13, 0);

  // Sent only once the live line is up, so the signal meets a running clock; SignalAtStart covers
  // the time before that.
  s.signal(GetParam());
  ExitStatus status = s.waitExit();
  // A process killed by the signal would not count as exited, so this proves that the program
  // caught it and left by itself.
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  expectHandedBack(s, liveLine);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

/// What is done to the program five seconds into its minute, while it waits for the
/// next minute change.
enum class EarlyAct { altX, terminate, resize };

// Gives the readable end of each test's name. The switch has no default, so a compiler can warn
// when a new enumerator has no case; the last return is only for a value outside the enum.
std::string earlyActName(EarlyAct act) {
  switch (act) {
    case EarlyAct::altX:
      return "AltX";
    case EarlyAct::terminate:
      return "Sigterm";
    case EarlyAct::resize:
      return "Sigwinch";
  }
  return "";
}

class EarlyInTheMinute : public LiveClock, public ::testing::WithParamInterface<EarlyAct> {};

TEST_P(EarlyInTheMinute, TakesEffectLongBeforeTheNextMinute) {
  // Taken before the launch, so the time spent on starting the program counts towards the five
  // seconds.
  const auto started = std::chrono::steady_clock::now();
  Launch l = launch("Military");
  l.fakeTime = "@2026-12-21 14:34:05";
  PtySession s(l);
  const std::string liveLine = "Actual Time: 14:34   ";
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == liveLine; })) << screenDump(s);
  // At :10 the program sits in the wait that would last until :59.50 if nothing ended it.
  s.settle();
  // Sleeps until a fixed point and not for a fixed length, so the time used by the wait and by
  // settle() is not added on top.
  std::this_thread::sleep_until(started + 5s);

  // Every deadline below ends 20 s before the next minute change.
  if (GetParam() == EarlyAct::resize) {
    // Wipes the picture the test reads, so the text found afterwards can only come from a redraw
    // and not from the first drawing.
    s.scribble("\033[0m\033[2J");
    s.signal(SIGWINCH);
    EXPECT_TRUE(s.waitFor(
        [&] {
          return s.text(8, 30, 49) == "Brelk BBS Local Time" && s.text(17, 30, 50) == liveLine &&
                 s.text(22, 32, 47) == " Alt-X  To Quit ";
        },
        20s))
        << "no redraw before the next minute" << screenDump(s);
    // A resize leaves the clock running, so this case needs a key of its own to end it.
    s.send("\033x");
  } else if (GetParam() == EarlyAct::altX) {
    s.send("\033x");
  } else {
    s.signal(SIGTERM);
  }
  // For Alt-X and SIGTERM the limit runs from :10 to :30, so an end that came only with the minute
  // change would be too late and fail.
  ExitStatus status = s.waitExit(20s);
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  expectHandedBack(s, liveLine);
}

INSTANTIATE_TEST_SUITE_P(Acts, EarlyInTheMinute,
                         ::testing::Values(EarlyAct::altX, EarlyAct::terminate, EarlyAct::resize),
                         [](const auto& info) { return earlyActName(info.param); });

TEST_F(LiveClock, AFasterFakeClockDrivesTheWait) {
  // Ten times faster: the two minute changes are 6 s of real time apart, not 60, when
  // the wait follows the program's own clock.
  Launch l = launch("Military");
  l.fakeTime = "@2026-12-21 14:34:58 x10";
  PtySession s(l);
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == "Actual Time: 14:35   "; }))
      << screenDump(s);
  // From :58 the first change is 2 fake seconds away, or 0.2 s of real time, and the next one 60
  // fake seconds later, or 6 s. The 30 s limit lies between 6 and 60, so a wait that counted real
  // seconds would miss it.
  EXPECT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == "Actual Time: 14:36   "; }, 30s))
      << "the wait did not follow the fake clock" << screenDump(s);
  s.send("\033x");
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
}

/// A termination signal in the first moments after the program can catch it: start-up
/// goes on, and the end is the normal one. The first run's signal is sent before the
/// program starts, held back by the mask it starts with, so it arrives the moment the
/// handlers are in and that run always ends before the first stamping; the others come
/// as soon as the program is seen to catch it, wherever its start-up then is.
class SignalAtStart : public LiveClock, public ::testing::WithParamInterface<int> {};

TEST_P(SignalAtStart, EndsThroughTheNormalEnd) {
  const unsigned long long bit = 1ULL << (GetParam() - 1);
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    // Not a literal + a temporary: g++ 12 at -O3 warns of an overlap there (-Wrestrict).
    const std::string name = std::string("S") + std::to_string(i) + ".SCR";
    scratch.write(name, std::string(32000, 'x') + "00:00 XX");
    scratch.write("OUT/" + name, std::string(32008, 'x'));
    names.push_back(name);
  }
  scratch.write("TIME.INI", timeIni("OUT\\", "Military", "One", names));
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    Launch l;
    l.workDir = scratch.path();
    l.fakeTime = steadyMinute;
    if (run == 0) l.pendingSignals = {GetParam()};
    PtySession s(l);
    if (run > 0) {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while ((caughtSignals(s.pid()) & bit) == 0 && std::chrono::steady_clock::now() < deadline) {
      }
      ASSERT_NE(caughtSignals(s.pid()) & bit, 0U) << "the program never caught the signal";
      s.signal(GetParam());
    }
    ExitStatus status = s.waitExit();
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status) << screenDump(s);
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()))
        << "terminal settings differ after the end";
    // The signal taken in start-up: nothing stamped.
    if (run == 0) {
      EXPECT_EQ(s.text(18), std::string(80, ' ')) << screenDump(s);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtStart,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(LiveClock, ASignalIgnoredAtStartStaysIgnored) {
  Launch l = launch("Military");
  // An ignored signal stays ignored across exec, which is how nohup works, so the program starts
  // with these two already ignored.
  l.ignoredSignals = {SIGHUP, SIGINT};
  PtySession s(l);
  const std::string liveLine = "Actual Time: 14:34   ";
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == liveLine; })) << screenDump(s);
  s.signal(SIGHUP);
  s.signal(SIGINT);
  s.settle();
  EXPECT_TRUE(s.running()) << "a signal ignored at start ended the program";
  // SIGTERM was not ignored at start, so it must still end the program; this shows that the two
  // others were left alone one by one.
  s.signal(SIGTERM);
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  expectHandedBack(s, liveLine);
}

TEST_F(LiveClock, LineViewPrintsTheTimeLinesAndEndsOnAltXFromAPipe) {
  PipeSession s(launch("Standard"));
  // The 29 blanks put the text at column 30, the same column as on the full screen.
  const std::string liveLine = std::string(29, ' ') + "Actual Time: 02:34 PM";
  const std::string stampLine = std::string(29, ' ') + "Screen Time: 02:34 PM";
  ASSERT_TRUE(s.waitFor([&] {
    return s.hasLine([&](const std::string& l) { return l == liveLine; }) &&
           s.hasLine([&](const std::string& l) { return l == stampLine; });
  })) << s.output()
      << s.errors();
  EXPECT_EQ(s.output().find('\033'), std::string::npos) << "escape sequence in the line view";

  s.send("\033x");
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status) << s.errors();
}

TEST_F(LiveClock, LineViewWithInputAtEndOfFileRunsUntilSigterm) {
  PipeSession s(launch("Military"));
  // Closed before the wait, so the clock has to show its time although no key can ever arrive.
  s.closeInput();
  ASSERT_TRUE(s.waitFor([&] {
    // Matches only if the line ends right after the minutes, so the three padding blanks of the
    // full screen must not be there.
    return s.hasLine([](const std::string& l) { return l.ends_with("Actual Time: 14:34"); });
  })) << s.output()
      << s.errors();
  EXPECT_TRUE(s.running()) << "end of input must not end the clock";

  s.signal(SIGTERM);
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status) << s.errors();
}

TEST_F(LiveClock, TerminalThatGoesAwayEndsTheProgramNormally) {
  PtySession s(launch("Military"));
  ASSERT_TRUE(s.waitFor([&] { return s.text(17, 30, 50) == "Actual Time: 14:34   "; }))
      << screenDump(s);
  s.hangUp();
  ExitStatus status = s.waitExit();
  // Once the terminal is gone there is no screen or setting left to compare, so the exit status is
  // the whole result.
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
}

TEST_F(LiveClock, DumbTerminalGetsTheLineViewAndStillTakesAltX) {
  Launch l = launch("Military");
  l.extraEnv = {{"TERM", "dumb"}};
  PtySession s(l);
  // Searches the raw output, because the line view has no fixed row for the time.
  ASSERT_TRUE(s.waitFor([&] { return s.output().find("Actual Time: 14:34") != std::string::npos; }))
      << screenDump(s);
  s.send("\033x");
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  EXPECT_EQ(s.output().find('\033'), std::string::npos) << "escape sequence in the line view";
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
}

/// "Error 53 at pgm-ctr: " and at least one digit, then nothing but blanks.
bool isReport53(const std::string& text) {
  const std::string head = "Error 53 at pgm-ctr: ";
  if (!text.starts_with(head)) return false;
  // The head is 21 characters long. In "Error 53 at pgm-ctr: 120  " the search starts at the 1 and
  // stops at index 24, the first blank; npos means that the digits run to the end of the text.
  size_t digitsEnd = text.find_first_not_of("0123456789", head.size());
  if (digitsEnd == head.size()) return false;
  return digitsEnd == std::string::npos ||
         text.find_first_not_of(' ', digitsEnd) == std::string::npos;
}

TEST_F(LiveClock, MissingTimeIniShowsErrorReportAndExitsWithItsCode) {
  // Built by hand, because launch() would write the very TIME.INI that has to be missing.
  Launch l;
  l.workDir = scratch.path();
  l.fakeTime = steadyMinute;
  PtySession s(l);
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 53) << describe(status);

  const std::string report = s.text(2);
  ASSERT_TRUE(isReport53(report)) << screenDump(s);
  // The index found counts from 0 and screen columns from 1, so adding 1 gives the column of the
  // last digit. The blanks after it are left out of the colour check.
  int reportEnd = static_cast<int>(report.find_last_not_of(' ')) + 1;
  expectColours(s, 2, 1, reportEnd, 7, 0);
  for (int row = 1; row <= 25; ++row)
    if (row != 2) {
      EXPECT_EQ(s.text(row), std::string(80, ' ')) << "row " << row << screenDump(s);
    }
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursor(), (std::pair<int, int>{3, 1})) << "the prompt should start on a fresh line";
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
  EXPECT_FALSE(scratch.exists("LOGIN.SCR"));
}

TEST_F(LiveClock, MissingTimeIniInTheLineViewPrintsTheReport) {
  Launch l;
  l.workDir = scratch.path();
  PipeSession s(l);
  s.closeInput();
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 53) << describe(status);
  EXPECT_TRUE(s.hasLine([](const std::string& l) { return isReport53(l); }))
      << s.output() << s.errors();
}

struct CommandLineCase {
  std::string argument;
  int status;
  std::string inOutput;  ///< expected in standard output; "" = output must be empty
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside the
// struct. Without it a failure would show the struct as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
  *out << '"' << c.argument << '"';
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersWithoutStartingTheClock) {
  TempDir scratch;
  Launch l;
  // Setting argv replaces the default command line, so the program's own path has to come first.
  l.argv = {programPath(), GetParam().argument};
  l.workDir = scratch.path();
  PipeSession s(l);
  s.closeInput();
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == GetParam().status) << describe(status);
  if (GetParam().inOutput.empty()) {
    EXPECT_EQ(s.output(), "");
    EXPECT_EQ(s.lines().size(), 0U);
    // "sage" matches "Usage" as well as "usage". For a wrong argument the usage line belongs on
    // standard error, and standard output stays empty.
    EXPECT_NE(s.errors().find("sage"), std::string::npos) << "no usage line: " << s.errors();
  } else {
    EXPECT_NE(s.output().find(GetParam().inOutput), std::string::npos) << s.output();
  }
  EXPECT_FALSE(scratch.exists("LOGIN.SCR"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine,
                         ::testing::Values(CommandLineCase{"--help", 0, "sage"},
                                           CommandLineCase{"--version", 0, "3.1"},
                                           CommandLineCase{"--bogus", 2, ""},
                                           CommandLineCase{"TIME.INI", 2, ""}),
                         testing::PrintedName());

// /dev/full takes no byte: the answer is lost, and the status and standard error say so.
TEST(CommandLineOutput, AnAnswerLostOnAFullDeviceFailsTheRun) {
  for (const std::string option : {"--help", "--version"}) {
    TempDir logs;
    // The shell does the redirection, so this run goes through std::system and not a session. The
    // single quotes keep a folder name with blanks in one piece.
    const std::string command =
        programPath() + " " + option + " >/dev/full 2>'" + (logs / "err").string() + "'";
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so this must come first and stop the
    // test if it fails.
    ASSERT_TRUE(WIFEXITED(status)) << option;
    EXPECT_EQ(WEXITSTATUS(status), 57) << option;
    EXPECT_EQ(logs.read("err"), "bbstime: cannot write to standard output\n") << option;
  }
}

}  // namespace
}  // namespace bbstime::e2e
