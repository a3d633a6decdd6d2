// The harness itself, checked on /bin/sh stand-ins, so a failing end-to-end test
// points at the program and not at the way it is watched.
#include "e2e/harness.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace bbstime::e2e {
namespace {

// Fills only argv and leaves the other Launch fields at their defaults. The script is a single
// argument to sh -c, so it can hold several commands.
Launch shell(const std::string& script) {
  Launch launch;
  launch.argv = {"/bin/sh", "-c", script};
  return launch;
}

TEST(Harness, ReadsTextColoursCursorAndAltScreenBack) {
  // Each read stops the script until the test sends a newline, so a group of checks sees one
  // finished stage and cannot race the next output.
  PtySession session(
      shell("printf '\\033[?25l\\033[8;30H\\033[95;40mHello\\033[97;41m!\\342\\206\\220\\033[0m';"
            "read answer; printf '\\033[?1049h\\033[10;20H\\033[93mAlt';"
            "read answer; printf '\\033[?1049l\\033[?25h'; exit 3"));
  ASSERT_TRUE(session.waitFor([&] { return session.text(8, 30, 36) == "Hello!\u2190"; }))
      << screenDump(session);
  // Bright colours count from 8: code 95 is 8 + 5 = 13 and 97 is 8 + 7 = 15, while backgrounds 40
  // and 41 give 0 and 1.
  EXPECT_EQ(session.foreground(8, 30), 13);
  EXPECT_EQ(session.background(8, 30), 0);
  EXPECT_EQ(session.foreground(8, 35), 15);
  EXPECT_EQ(session.background(8, 35), 1);
  EXPECT_EQ(session.codePoint(8, 36), U'\u2190');
  // A cell that was never written has colour -1 and code point 0, though text() returns it as a
  // space.
  EXPECT_EQ(session.foreground(1, 1), -1);
  EXPECT_EQ(session.codePoint(1, 1), 0U);
  EXPECT_FALSE(session.cursorVisible());
  EXPECT_FALSE(session.altScreen());

  session.send("\n");
  ASSERT_TRUE(session.waitFor([&] { return session.text(10, 20, 22) == "Alt"; }))
      << screenDump(session);
  EXPECT_TRUE(session.altScreen());
  EXPECT_EQ(session.text(8, 30, 34), "     ");
  EXPECT_EQ(session.foreground(10, 20), 11);

  session.send("\n");
  ExitStatus status = session.waitExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 3);
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.text(8, 30, 34), "Hello");
  EXPECT_TRUE(sameSettings(session.settingsBefore(), session.settingsNow()));
}

TEST(Harness, SeesChangedTerminalSettings) {
  PtySession session(shell("stty raw -echo; printf ready; sleep 30"));
  // The script prints "ready" only after stty has run, so the settings are compared after the
  // change and not before it.
  ASSERT_TRUE(session.waitFor([&] { return session.text(1, 1, 5) == "ready"; }));
  EXPECT_FALSE(sameSettings(session.settingsBefore(), session.settingsNow()));
  session.signal(SIGKILL);
  EXPECT_EQ(session.waitExit().signal, SIGKILL);
}

TEST(Harness, KillsAChildThatOutlivesTheDeadline) {
  PtySession session(shell("sleep 30"));
  // The script sleeps far longer than 200 ms, so the wait must run out and kill it. The status
  // then carries both the timeout and the signal, and no normal exit.
  ExitStatus status = session.waitExit(200ms);
  EXPECT_TRUE(status.timedOut);
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.signal, SIGKILL);
}

TEST(Harness, PipesCarryInputOutputAndStatus) {
  PipeSession session(shell("echo one; read x; echo \"got $x\"; echo oops >&2; exit 4"));
  ASSERT_TRUE(session.waitFor([&] { return session.lines().size() == 1; }));
  session.send("abc\n");
  ExitStatus status = session.waitExit();
  EXPECT_EQ(status.code, 4);
  EXPECT_EQ(session.lines(), (std::vector<std::string>{"one", "got abc"}));
  EXPECT_EQ(session.errors(), "oops\n");
}

TEST(Harness, RunsUnderFakeTimeAndInTheChosenDirectory) {
  TempDir scratch;
  scratch.write("marker", "x");
  Launch launch = shell("date '+%Y-%m-%d %H:%M'; ls");
  launch.fakeTime = "@2026-12-21 14:34:58";
  launch.workDir = scratch.path();
  PipeSession session(launch);
  EXPECT_EQ(session.waitExit().code, 0);
  EXPECT_EQ(session.lines(), (std::vector<std::string>{"2026-12-21 14:34", "marker"}));
}

TEST(Harness, TextHelpers) {
  EXPECT_EQ(stamped("a 00:00 XX b 00:00 XX", "02:35 PM"), "a 02:35 PM b 02:35 PM");
  EXPECT_EQ(nextMinute("02:34 PM"), "02:35 PM");
  EXPECT_EQ(nextMinute("11:59 AM"), "12:00 PM");
  EXPECT_EQ(nextMinute("12:59 PM"), "01:00 PM");
  // In 24-hour form three blanks stand where " PM" would be, so both forms are eight characters
  // long and the blanks must survive the step.
  EXPECT_EQ(nextMinute("14:59   "), "15:00   ");
  EXPECT_EQ(nextMinute("23:59   "), "00:00   ");
  EXPECT_EQ(timeIni("OUT\\", "Military", "One", {"A.SCR"}),
            "Output prefix\r\nOUT\\\r\nTime format\r\nMilitary\r\nInterval\r\nOne\r\n"
            "Template screens\r\nA.SCR\r\n[END]\r\n");
}

}  // namespace
}  // namespace bbstime::e2e
