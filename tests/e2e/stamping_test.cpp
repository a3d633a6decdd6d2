// The real program stamping a demo-like set of screens while the (faked) clock runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "e2e/harness.h"

namespace bbstime::e2e {
namespace {

// The time field is eight characters, "00:00 XX", and a stamped time such as "02:34 PM" is just as
// long, so a copy keeps its length.
const std::string welcome =
    "\033[2J\033[1;33mWelcome to the board!\r\n"
    "Our local time is 00:00 XX.\033[0m\r\n";
// Two time fields stand on one line, and the last byte is 0x1A, the DOS end-of-file mark. The
// tests compare whole contents, so a lost or moved byte shows up as well as a wrong time.
const std::string goodbye =
    "Thanks for calling.\r\n"
    "You left at 00:00 XX; come back after 00:00 XX.\r\n\032";

class Stamping : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output folder is named with a DOS backslash, while the tests reach the same folder as
    // STAMPED/.
    scratch.write("TIME.INI",
                  timeIni("STAMPED\\", "Standard", "One", {"WELCOME.SCR", "GOODBYE.SCR"}));
    scratch.write("WELCOME.SCR", welcome);
    scratch.write("GOODBYE.SCR", goodbye);
    // Copies of the templates: the same lengths, so the start-up check passes.
    scratch.write("STAMPED/WELCOME.SCR", welcome);
    scratch.write("STAMPED/GOODBYE.SCR", goodbye);
  }

  // True when both copies hold exactly their template with every time field replaced by
  // `timeText`. An absent value from `read` equals no string, so it counts as not stamped.
  bool copiesShow(const std::string& timeText) const {
    return scratch.read("STAMPED/WELCOME.SCR") == stamped(welcome, timeText) &&
           scratch.read("STAMPED/GOODBYE.SCR") == stamped(goodbye, timeText);
  }

  TempDir scratch;
};

// Follows one run through two stamps and a normal end, checking the screen and the files together
// each time.
TEST_F(Stamping, StampsAtOnceAndAgainWhenTheMinuteChanges) {
  Launch l;
  l.workDir = scratch.path();
  // Two seconds before the minute changes: the first stamp is expected at 02:34 PM and the second
  // soon after, so the test need not wait a whole minute.
  l.fakeTime = "@2026-12-21 14:34:58";
  PtySession s(l);

  std::string first;
  // The label fills columns 30 to 42 and the time columns 43 to 50. The time is taken from the
  // screen at each poll and then looked for in the files, so the wait ends when both agree.
  ASSERT_TRUE(s.waitFor([&] {
    if (s.text(18, 30, 42) != "Screen Time: ") return false;
    first = s.text(18, 43, 50);
    return copiesShow(first);
  })) << screenDump(s);
  // A slow start may already have reached the next minute.
  EXPECT_TRUE(first == "02:34 PM" || first == "02:35 PM") << first;
  // The colours are ANSI indexes: 9 is bright red and 0 is black. The whole line is checked, label
  // and time alike.
  for (int column = 30; column <= 50; ++column) {
    EXPECT_EQ(s.foreground(18, column), 9) << "column " << column;
    EXPECT_EQ(s.background(18, column), 0) << "column " << column;
  }
  // The program reads the templates and writes into the copies, so the templates must still hold
  // their original time fields.
  EXPECT_EQ(scratch.read("WELCOME.SCR"), welcome) << "a template was written";
  EXPECT_EQ(scratch.read("GOODBYE.SCR"), goodbye) << "a template was written";
  EXPECT_EQ(scratch.read("LOGIN.SCR"), std::string()) << "LOGIN.SCR should be created empty";

  const std::string second = nextMinute(first);
  ASSERT_TRUE(s.waitFor(
      [&] { return s.text(18, 30, 50) == "Screen Time: " + second && copiesShow(second); }, 20s))
      << screenDump(s) << "WELCOME copy: " << scratch.read("STAMPED/WELCOME.SCR").value_or("-");
  EXPECT_EQ(s.text(17, 30, 50), "Actual Time: " + second);

  // Escape followed by x is what a terminal sends for Alt+X, which ends the program normally.
  s.send("\033x");
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  EXPECT_TRUE(copiesShow(second));
  EXPECT_EQ(scratch.read("WELCOME.SCR"), welcome);
}

TEST_F(Stamping, LineViewWhoseOutputHasGoneKeepsStamping) {
  Launch l;
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 14:34:58";
  PipeSession s(l);
  std::string first;
  // Either minute is accepted as the start. The comma expression stores the matching time in
  // `first` and then returns true.
  ASSERT_TRUE(s.waitFor([&] {
    for (const std::string t : {"02:34 PM", "02:35 PM"})
      if (copiesShow(t)) return first = t, true;
    return false;
  })) << s.output();
  // From here nobody reads the pipe, so a write to it fails, and by default raises SIGPIPE, which
  // would end the program.
  s.closeOutput();

  const std::string second = nextMinute(first);
  EXPECT_TRUE(s.waitFor([&] { return copiesShow(second); }, 20s))
      << scratch.read("STAMPED/WELCOME.SCR").value_or("-") << s.errors();
  // Checked before the signal is sent, so that the exit below is the answer to SIGTERM and not an
  // earlier end.
  ASSERT_TRUE(s.running()) << "a closed output pipe ended the program";
  s.signal(SIGTERM);
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status) << s.errors();
}

TEST_F(Stamping, FileSizeLimitShowsAsDiskFull) {
  // The file has 150 + 8 + 150 = 308 bytes and its time field starts at offset 150, beyond the
  // limit of 100 set below. The copy already has its full length, so the length check is not what
  // fails.
  const std::string big = std::string(150, '=') + "00:00 XX" + std::string(150, '=');
  scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "One", {"BIG.SCR"}));
  scratch.write("BIG.SCR", big);
  scratch.write("STAMPED/BIG.SCR", big);
  Launch l;
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 09:05:10";
  l.fileSizeLimit = 100;
  PtySession s(l);
  ExitStatus status = s.waitExit();
  // Passing a file size limit raises SIGXFSZ, which kills a process by default. A normal exit with
  // 61 shows that the failure was reported instead.
  EXPECT_TRUE(status.exited && status.code == 61) << describe(status) << screenDump(s);
  bool reported = false;
  // The report may start on any row here, but it must begin in the first column.
  for (int row = 1; row <= 25; ++row) reported |= s.text(row).starts_with("Error 61 at pgm-ctr: ");
  EXPECT_TRUE(reported) << screenDump(s);
  // A failing run must also give the terminal back as it found it, with the cursor shown and the
  // settings restored.
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
}

TEST(BundledDemo, PassesTheCheckAndStampsBothScreens) {
  const std::filesystem::path demo =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples/demo";
  ASSERT_TRUE(std::filesystem::is_directory(demo)) << demo;
  TempDir scratch;
  std::filesystem::copy(demo, scratch.path(), std::filesystem::copy_options::recursive);
  // These hide the constants of the same names above. They are read before the program starts, as
  // the reference for both the templates and the expected copies.
  const std::string welcome = scratch.read("WELCOME.SCR").value();
  const std::string goodbye = scratch.read("GOODBYE.SCR").value();
  // Without a time field in the demo screens, comparing the copies would prove nothing about
  // stamping.
  ASSERT_NE(welcome.find("00:00 XX"), std::string::npos);
  ASSERT_NE(goodbye.find("00:00 XX"), std::string::npos);

  Launch l;
  l.workDir = scratch.path();
  // Fifty seconds remain in this minute, so one fixed time can be expected.
  l.fakeTime = "@2026-12-21 21:07:10";
  PtySession s(l);
  // The copies are written before the pass flushes the screen: wait for both.
  ASSERT_TRUE(s.waitFor([&] {
    return scratch.read("STAMPED/WELCOME.SCR") == stamped(welcome, "09:07 PM") &&
           scratch.read("STAMPED/GOODBYE.SCR") == stamped(goodbye, "09:07 PM") &&
           s.text(18, 30, 50) == "Screen Time: 09:07 PM";
  })) << screenDump(s);
  EXPECT_EQ(s.text(16, 33, 45), "Interval: ONE");
  s.send("\033x");
  EXPECT_EQ(s.waitExit().code, 0);
}

TEST_F(Stamping, AltXTypedDuringStartUpEndsAtTheFirstPassBeforeAnyStamp) {
  Launch l;
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 09:05:10";
  l.typeAhead = "\033x";
  PtySession s(l);
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  // The title shows that start-up got as far as drawing the screen, while the blank rows 17 and 18
  // show that the pass stopped before its time lines.
  EXPECT_EQ(s.text(8, 30, 49), "Brelk BBS Local Time") << screenDump(s);
  EXPECT_EQ(s.text(17), std::string(80, ' ')) << "the live line of that pass was drawn";
  EXPECT_EQ(s.text(18), std::string(80, ' ')) << "a stamp was made";
  // Stamping with the placeholder itself gives the template text, so this checks that both copies
  // are unchanged.
  EXPECT_TRUE(copiesShow("00:00 XX")) << "a copy was stamped";
  EXPECT_EQ(scratch.read("LOGIN.SCR"), std::string());
}

TEST(DriveAndCase, DriveLetterFromTheEnvironmentAndNamesOfAnyCase) {
  TempDir scratch;
  const std::string screen = "Time: 00:00 XX\r\n";
  // C: is mapped by the environment variable to the bbs folder, then Out must find out, and
  // news.ans must find News.Ans.
  scratch.write("TIME.INI", timeIni("C:\\Out\\", "Military", "One", {"news.ans"}));
  scratch.write("news.ans", screen);
  scratch.write("bbs/out/News.Ans", screen);
  Launch l;
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 09:05:10";
  l.extraEnv = {{"BBSTIME_DRIVE_C", (scratch.path() / "bbs").string()}};
  PtySession s(l);
  // Military time has five characters, so three blanks fill the rest of the eight-character field.
  ASSERT_TRUE(s.waitFor([&] { return scratch.read("bbs/out/News.Ans") == "Time: 09:05   \r\n"; }))
      << screenDump(s);
  EXPECT_EQ(scratch.read("news.ans"), screen);
  s.send("\033x");
  EXPECT_EQ(s.waitExit().code, 0);
}

TEST_F(Stamping, OutputDirectoryRemovedWhileRunningEndsWithTheReportBelowTheTimeLines) {
  Launch l;
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 14:34:58";
  PtySession s(l);
  std::string first;
  ASSERT_TRUE(s.waitFor([&] {
    first = s.text(18, 43, 50);
    return s.text(18, 30, 42) == "Screen Time: " && copiesShow(first);
  })) << screenDump(s);
  // Removed after the first stamp has succeeded, so the failure comes at the next minute, in a
  // program that is already running.
  std::filesystem::remove_all(scratch.path() / "STAMPED");

  ExitStatus status = s.waitExit(20s);
  EXPECT_TRUE(status.exited && status.code == 76) << describe(status) << screenDump(s);
  const std::string second = nextMinute(first);
  // Row 18 has the new time although its stamp failed, and the report starts on row 20, leaving
  // the time lines readable.
  EXPECT_EQ(s.text(18, 30, 50), "Screen Time: " + second) << "the line shows the new time";
  EXPECT_TRUE(s.text(20).starts_with("Error 76 at pgm-ctr: ")) << screenDump(s);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
}

TEST_F(Stamping, CopyTheUserMayNotWriteIsAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  // The real clock: a preloaded faketime breaks in a program whose user was changed.
  std::filesystem::permissions(
      scratch.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                          std::filesystem::perms::others_exec);
  // Another user cannot create files in this folder, so LOGIN.SCR is put there beforehand; the
  // write that is refused should be the one to the copy.
  scratch.write("LOGIN.SCR", "");
  const ProgramForNobody program;
  PtySession s(program.asNobody({}, scratch.path()));
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 75) << describe(status) << screenDump(s);
  bool reported = false;
  for (int row = 1; row <= 25; ++row) reported |= s.text(row).starts_with("Error 75 at pgm-ctr: ");
  EXPECT_TRUE(reported) << screenDump(s);
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), welcome) << "a copy was changed";
}

TEST_F(Stamping, CopyInAMissingDirectoryIsReportedWithItsCode) {
  scratch.write("TIME.INI", timeIni("NOWHERE\\", "Standard", "One", {"WELCOME.SCR"}));
  Launch l;
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 09:05:10";
  PtySession s(l);
  ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 76) << describe(status) << screenDump(s);
  // This failure comes during start-up, so the report is on row 2 and not below the time lines.
  EXPECT_TRUE(s.text(2).starts_with("Error 76 at pgm-ctr: ")) << screenDump(s);
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
}

}  // namespace
}  // namespace bbstime::e2e
