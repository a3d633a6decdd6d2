// The real program's runs besides the clock: --check, which must leave the tree exactly
// as it was, and --once, which stamps every copy once and ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/harness.h"
#include "support/tree_snapshot.h"

namespace bbstime::e2e {
namespace {

using testing::TempDir;
using testing::treeSnapshot;

const std::string welcome = "Welcome! Our time is 00:00 XX.\r\n";
// Two placeholders in one file check that a stamping does not stop at the first. The text ends
// with byte 26 (octal 032), Ctrl-Z, which has to survive the stamping.
const std::string goodbye = "Bye at 00:00 XX; back by 00:00 XX.\r\n\032";

// Three steps up from this source file, through tests/e2e and tests, lead to the root that holds
// the examples. The path is the one the compiler was given.
std::filesystem::path demoFolder() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
         "examples/demo";
}

struct Outcome {
  ExitStatus status;
  std::vector<std::string> lines;
  std::string output, errors;
};

// Both forms of the output are kept: verdicts and reports are matched by line, while exact texts
// need the raw stream.
Outcome runWith(const TempDir& scratch, const std::string& option,
                const std::string& fakeTime = "") {
  Launch l;
  l.argv = {programPath(), option};
  l.workDir = scratch.path();
  l.fakeTime = fakeTime;
  PipeSession s(l);
  Outcome run;
  run.status = s.waitExit();
  run.lines = s.lines();
  run.output = s.output();
  run.errors = s.errors();
  return run;
}

// Writes the settings and the templates only. The copies and LOGIN.SCR are left to each test,
// because their state decides how a start ends.
void twoScreens(const TempDir& scratch) {
  scratch.write("TIME.INI",
                timeIni("STAMPED\\", "Standard", "Five", {"WELCOME.SCR", "GOODBYE.SCR"}));
  scratch.write("WELCOME.SCR", welcome);
  scratch.write("GOODBYE.SCR", goodbye);
}

TEST(Check, ChangesNothingOnDiskWhateverAStartWouldDo) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> build;
    int status;
    std::string verdict;  // the start of the verdict line
  };
  // The expected status is the one that fits the predicted start: 0 where it would stamp, 1 for
  // the problem screen, and otherwise the number of the error.
  const std::vector<Case> cases = {
      {"the bundled demo",
       [](const TempDir& s) {
         std::filesystem::copy(demoFolder(), s.path(), std::filesystem::copy_options::recursive);
       },
       0, "verdict: a start would stamp 2 copies every ONE minute in the 12-hour form"},
      {"a mismatched copy",
       [](const TempDir& s) {
         twoScreens(s);
         s.write("STAMPED/WELCOME.SCR", welcome);
         s.write("STAMPED/GOODBYE.SCR", "short");
         s.write("LOGIN.SCR", "");
       },
       1, "verdict: a start would show the problem screen"},
      {"missing copies and no LOGIN.SCR",
       [](const TempDir& s) {
         twoScreens(s);
         // This file makes the STAMPED folder exist while both copies are missing. A missing
         // folder is another failure, with status 76 in a later test.
         s.write("STAMPED/KEEP", "");
       },
       1, "verdict: a start would show the problem screen"},
      {"no TIME.INI", [](const TempDir& s) { s.write("WELCOME.SCR", welcome); }, 53,
       "verdict: a start would end with Error 53 (TIME.INI: no such file)"},
  };
  for (const Case& c : cases) {
    TempDir scratch;
    c.build(scratch);
    // Taken after the case is built, so any later difference comes from the check itself.
    const std::string before = treeSnapshot(scratch.path());
    const Outcome run = runWith(scratch, "--check");
    EXPECT_EQ(treeSnapshot(scratch.path()), before) << c.what;
    EXPECT_TRUE(run.status.exited && run.status.code == c.status)
        << c.what << ": " << describe(run.status) << "\n"
        << run.output;
    const bool told = std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& line) {
      // Only the start of the line is compared, which leaves the details after it free to vary.
      return line.starts_with(c.verdict);
    });
    EXPECT_TRUE(told) << c.what << "\n" << run.output;
  }
}

TEST(Check, WritesPlainLinesEvenToATerminal) {
  TempDir scratch;
  std::filesystem::copy(demoFolder(), scratch.path(), std::filesystem::copy_options::recursive);
  // Replacing this one copy turns the demo, which passes with 0 in the test above, into a mismatch
  // with status 1.
  scratch.write("STAMPED/GOODBYE.SCR", "short");
  const std::string before = treeSnapshot(scratch.path());
  Launch l;
  l.argv = {programPath(), "--check"};
  l.workDir = scratch.path();
  PtySession s(l);
  const ExitStatus status = s.waitExit();
  EXPECT_EQ(status.code, 1) << describe(status);
  // An escape byte would mean that the check had drawn on the screen instead of printing lines.
  EXPECT_EQ(s.output().find('\033'), std::string::npos) << s.output();
  EXPECT_NE(s.output().find("GOODBYE.SCR: 140 bytes, 2 placeholders; copy STAMPED\\GOODBYE.SCR: "
                            "5 bytes; lengths differ\r\n"),
            std::string::npos)
      << s.output();
  // A terminal mode that was changed and not restored would outlast the program and disturb
  // whatever uses the terminal next.
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
  EXPECT_EQ(treeSnapshot(scratch.path()), before);
}

/// The program run by a shell in `scratch`, `arguments` with their redirections: the
/// exit status.
int shellRun(const TempDir& scratch, const std::string& arguments) {
  // The program's path is made absolute here, before the shell's cd changes the folder that a
  // relative path starts from.
  const std::string command = "cd '" + scratch.path().string() + "' && " +
                              std::filesystem::absolute(programPath()).string() + " " + arguments;
  const int status = std::system(command.c_str());
  // std::system returns a wait status, from which the exit code has to be extracted. The -1 stands
  // for a shell that did not exit normally and cannot collide with an exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void mismatchedCopy(const TempDir& scratch) {
  twoScreens(scratch);
  scratch.write("STAMPED/WELCOME.SCR", welcome);
  scratch.write("STAMPED/GOODBYE.SCR", "short");
}

// /dev/full takes no byte: a report that is lost fails the check, after the log line
// of its verdict.
TEST(Check, AReportLostOnAFullDeviceFailsTheCheck) {
  const std::pair<const char*, void (*)(const TempDir&)> boards[] = {
      {"the bundled demo",
       [](const TempDir& s) {
         std::filesystem::copy(demoFolder(), s.path(), std::filesystem::copy_options::recursive);
       }},
      {"a mismatched copy", mismatchedCopy}};
  for (const auto& [what, build] : boards) {
    TempDir scratch, logs;
    build(scratch);
    // The run into pipes supplies the log text that the run on the full device must repeat.
    const Outcome piped = runWith(scratch, "--check");
    ASSERT_TRUE(piped.status.exited) << what;
    // The lost report outranks the verdict: the demo would exit with 0 and the mismatch with 1,
    // but both must end with 57. The log goes to a second folder, which keeps it out of the
    // board's tree.
    EXPECT_EQ(shellRun(scratch, "--check >/dev/full 2>'" + (logs / "err").string() + "'"), 57)
        << what;
    EXPECT_EQ(logs.read("err"), piped.errors + "bbstime: cannot write to standard output\n")
        << what;
  }
}

// One file for both streams: the verdict's log line, then the report whole, as ever.
TEST(Check, PutsItsLogLineBeforeTheReportInAFileOfBothStreams) {
  TempDir scratch, logs;
  mismatchedCopy(scratch);
  const Outcome piped = runWith(scratch, "--check");
  ASSERT_TRUE(piped.status.exited && piped.status.code == 1) << describe(piped.status);
  ASSERT_TRUE(piped.errors.starts_with("bbstime: GOODBYE.SCR is ")) << piped.errors;
  // The order of the redirections matters: 2>&1 comes second, so both streams share one open file
  // and one position, and the file shows the order in which they were written.
  EXPECT_EQ(shellRun(scratch, "--check >'" + (logs / "both").string() + "' 2>&1"), 1);
  EXPECT_EQ(logs.read("both"), piped.errors + piped.output);
}

// The copies equal their templates, placeholders included, so a run finds matching lengths and can
// stamp. The templates must be written separately, by twoScreens.
void copiesOfTheirLength(const TempDir& scratch) {
  scratch.write("STAMPED/WELCOME.SCR", welcome);
  scratch.write("STAMPED/GOODBYE.SCR", goodbye);
}

TEST(Once, StampsOneTimeTextIntoEveryCopyAndEndsSilently) {
  TempDir scratch;
  twoScreens(scratch);
  copiesOfTheirLength(scratch);
  // 21:07 is off the five-minute marks: --once stamps whatever the interval.
  const Outcome run = runWith(scratch, "--once", "@2026-12-21 21:07:10");
  EXPECT_TRUE(run.status.exited && run.status.code == 0) << describe(run.status) << run.errors;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  // The expected text is the template with its placeholder replaced, so a changed byte elsewhere
  // would fail the test too. 21:07:10 reads 09:07 PM because the settings ask for the 12-hour
  // form.
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), stamped(welcome, "09:07 PM"));
  EXPECT_EQ(scratch.read("STAMPED/GOODBYE.SCR"), stamped(goodbye, "09:07 PM"));
  // The read gives an optional, so a missing file would not equal an empty text. LOGIN.SCR was not
  // there before, which means that the run created it without content.
  EXPECT_EQ(scratch.read("LOGIN.SCR"), "");
}

TEST(Once, TakesNoTerminal) {
  TempDir scratch;
  twoScreens(scratch);
  copiesOfTheirLength(scratch);
  Launch l;
  l.argv = {programPath(), "--once"};
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 14:34:10";
  PtySession s(l);
  EXPECT_EQ(s.waitExit().code, 0);
  EXPECT_EQ(s.output(), "");
  // Together with the empty output this shows that --once leaves even a terminal it was started on
  // alone.
  EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()));
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), stamped(welcome, "02:34 PM"));
}

TEST(Once, MismatchEndsAtOnceWithItsLogLineAndStampsNothing) {
  TempDir scratch;
  twoScreens(scratch);
  scratch.write("STAMPED/WELCOME.SCR", welcome);
  scratch.write("STAMPED/GOODBYE.SCR", "short");
  const std::string before = treeSnapshot(scratch.path());
  Launch l;
  l.argv = {programPath(), "--once"};
  l.workDir = scratch.path();
  PipeSession s(l);  // standard input stays open: no key comes and none is awaited
  const ExitStatus status = s.waitExit(5s);
  EXPECT_TRUE(status.exited && status.code == 1) << describe(status);
  EXPECT_EQ(s.output(), "");
  // The sizes count every byte: the template has 37 with its line end and final control byte, its
  // copy 5.
  EXPECT_EQ(s.errors(), "bbstime: GOODBYE.SCR is " + std::to_string(goodbye.size()) +
                            " bytes but its copy STAMPED\\GOODBYE.SCR is 5: nothing stamped\n");
  // The copy of WELCOME.SCR has the right length and still stays unstamped. All lengths have to be
  // compared before the first write, or one mismatch would leave the copies with different times.
  EXPECT_EQ(treeSnapshot(scratch.path()), before);
}

TEST(Once, AnErrorPrintsItsReportLineAndExitsWithItsNumber) {
  TempDir scratch;
  const Outcome run = runWith(scratch, "--once");
  EXPECT_TRUE(run.status.exited && run.status.code == 53) << describe(run.status);
  ASSERT_EQ(run.lines.size(), 1u) << run.output;
  EXPECT_TRUE(run.lines[0].starts_with("Error 53 at pgm-ctr: ")) << run.output;
  // The log line repeats the report from standard output and adds the file and the cause.
  EXPECT_EQ(run.errors, "bbstime: " + run.lines[0] + ": TIME.INI: no such file\n");
}

TEST(Once, AClosedStandardStreamTakesNoFileAndNoFileTakesItsReport) {
  // The placeholder lies past the file-size limit, so its write fails (61) and the report
  // and the log line are written while the copy is open.
  const std::string big = std::string(150, '=') + "00:00 XX" + std::string(150, '=');
  // A newly opened file gets the lowest free descriptor. With one of 0, 1 and 2 closed, a board
  // file could take its place and receive the report meant for a standard stream.
  for (const std::string closing : {"<&-", ">&-", "2>&-"}) {
    TempDir scratch;
    scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "One", {"BIG.SCR"}));
    scratch.write("BIG.SCR", big);
    scratch.write("STAMPED/BIG.SCR", big);
    scratch.write("LOGIN.SCR", "");
    Launch l;
    // The shell takes the argument after the script as $0, here the program's path. exec then
    // replaces the shell, so the closed stream and the exit status are the program's own.
    l.argv = {"/bin/sh", "-c", "exec \"$0\" --once " + closing, programPath()};
    l.workDir = scratch.path();
    // The placeholder starts at byte 150, beyond this limit of 100. Such a write also raises
    // SIGXFSZ, which ends a process by default, so the exit with 61 requires that the program
    // outlives the signal.
    l.fileSizeLimit = 100;
    PipeSession s(l);
    const ExitStatus status = s.waitExit();
    EXPECT_TRUE(status.exited && status.code == 61) << closing << ": " << describe(status);
    EXPECT_EQ(scratch.read("STAMPED/BIG.SCR"), big) << closing;
    EXPECT_EQ(scratch.read("BIG.SCR"), big) << closing;
    EXPECT_EQ(scratch.read("LOGIN.SCR"), "") << closing;
    // The settings file is opened during the start as well, so it is searched for a stray report
    // like the copies.
    EXPECT_EQ(scratch.read("TIME.INI").value_or("").find("Error"), std::string::npos) << closing;
    // A closed stream delivers nothing to compare, so its check is skipped while the other two
    // cases still make it.
    if (closing != ">&-") {
      EXPECT_TRUE(s.output().starts_with("Error 61 at pgm-ctr: ")) << closing << s.output();
    }
    if (closing != "2>&-") {
      EXPECT_TRUE(s.errors().starts_with("bbstime: Error 61")) << closing << s.errors();
    }
  }
}

TEST(LogLine, GoesToStandardErrorThatIsNoTerminalMarkedForTheJournal) {
  TempDir scratch;
  // A plain pipe.
  Launch plain;
  plain.workDir = scratch.path();
  PipeSession piped(plain);
  EXPECT_EQ(piped.waitExit().code, 53);
  const std::vector<std::string> lines = piped.lines();
  ASSERT_FALSE(lines.empty());
  // The clock mode may print other lines first, so the report is taken from the end. The journal
  // cases below reuse it.
  const std::string report = lines.back();
  EXPECT_TRUE(report.starts_with("Error 53 at pgm-ctr: ")) << piped.output();
  EXPECT_EQ(piped.errors(), "bbstime: " + report + ": TIME.INI: no such file\n");

  // The journal names its stream by device and inode; a stale value names another file.
  for (const auto& [value, mark] : std::vector<std::pair<std::string, std::string>>{
           {"$(stat -L -c %d:%i /proc/self/fd/2)", "<3>"}, {"1:1", ""}}) {
    Launch journal;
    journal.workDir = scratch.path();
    // The shell runs stat while its own descriptor 2 is already the pipe, and exec keeps that
    // descriptor. The first value therefore matches the program's standard error and brings the
    // <3> mark, while 1:1 does not match and leaves the line plain.
    journal.argv = {"/bin/sh", "-c", "JOURNAL_STREAM=" + value + " exec \"$0\"", programPath()};
    PipeSession s(journal);
    EXPECT_EQ(s.waitExit().code, 53);
    EXPECT_EQ(s.errors(), mark + "bbstime: " + report + ": TIME.INI: no such file\n") << value;
  }

  // The problem screen, its key wait ended by the end of standard input.
  twoScreens(scratch);
  // An empty copy counts as a mismatch of length, not as a missing file. GOODBYE.SCR fits its
  // template, so WELCOME.SCR is the one the log line must name.
  scratch.write("STAMPED/WELCOME.SCR", "");
  scratch.write("STAMPED/GOODBYE.SCR", goodbye);
  PipeSession problem(plain);
  problem.closeInput();
  EXPECT_EQ(problem.waitExit().code, 1);
  EXPECT_EQ(problem.errors(),
            "bbstime: WELCOME.SCR is " + std::to_string(welcome.size()) +
                " bytes but its copy STAMPED\\WELCOME.SCR is 0: nothing stamped\n");
}

TEST(LogLine, ShowsEveryByteOutside32To126AsItsHexCode) {
  // 0x9B is CSI to a terminal that takes 8-bit controls: with "12;30H" it would move the
  // cursor of whoever reads the log there.
  const std::string name =
      "A\x9b"
      "12;30H.SCR";
  TempDir scratch;
  // The MISSING folder is not created, so the run fails with 76 on the path of the copy, which
  // carries the odd name into the log line.
  scratch.write("TIME.INI", timeIni("MISSING\\", "Standard", "Five", {name}));
  scratch.write(name, welcome);
  const Outcome run = runWith(scratch, "--once");
  EXPECT_TRUE(run.status.exited && run.status.code == 76) << describe(run.status);
  ASSERT_EQ(run.lines.size(), 1u) << run.output;
  // The single byte becomes four printable characters, a backslash, an x and two upper-case hex
  // digits, while the rest of the name stays as it is.
  EXPECT_TRUE(run.errors.starts_with("bbstime: " + run.lines[0] + ": MISSING\\A\\x9B12;30H.SCR: "))
      << run.errors;
  EXPECT_EQ(run.errors.find('\x9b'), std::string::npos) << run.errors;
}

TEST(LogLine, NothingOfItReachesATerminal) {
  TempDir scratch;
  Launch l;
  l.workDir = scratch.path();
  PtySession s(l);
  EXPECT_EQ(s.waitExit().code, 53);
  // Standard error is the same terminal as the screen here, so a log line would be written over
  // what the program shows.
  EXPECT_EQ(s.output().find("bbstime:"), std::string::npos) << s.output();
  // The report itself still has to be on the screen, so the missing log line cannot come from a
  // run that showed nothing.
  EXPECT_EQ(s.text(2, 1, 20), "Error 53 at pgm-ctr:");
}

}  // namespace
}  // namespace bbstime::e2e
