/*
 * Runs the clock loop and the whole program in-process, with a scripted clock and a test console
 * but real files in a temporary folder. Time moves only by the list of readings, and keys are
 * queued beforehand or pushed from the beforePoll hook, so a test decides in which pass something
 * happens. The loop tests fill a ProgramState by hand and expect ProgramEnd to be thrown; the
 * program tests write a TIME.INI, enter its folder and look at the status, the screen, the log and
 * the copies left on disk.
 */
#include "driver/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <string>
#include <vector>

#include "driver/check.h"
#include "driver/clock_loop.h"
#include "driver/program_state.h"
#include "driver/schedule.h"
#include "runtime/console/console.h"
#include "runtime/console/keys.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/os/posix_file_system.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/open_files.h"
#include "support/temp_dir.h"

namespace bbstime {
namespace {

using testing::ScriptedClock;
using testing::SysCall;
using testing::TempDir;
using testing::TestConsole;

using testing::at;

/// The program's services on a test console, a scripted clock and the real files.
struct TestMachine {
  explicit TestMachine(std::vector<ClockReading> readings) : clock(std::move(readings)) {}
  TestConsole t;
  ScriptedClock clock;
  PosixFileSystem fileSystem;
  PosixProcessFacts drives;
  // Members are built in the order they are declared: files needs fileSystem and drives, and
  // services needs the console, the clock and files, so this order has to stay.
  FileService files{fileSystem, drives};
  Services services{t.console, clock, files};
};

/// Runs the clock loop over one reading per pass, with no templates, and returns the
/// time texts that were stamped, in order.
std::vector<ByteString> stampedTimes(const ByteString& interval,
                                     const std::vector<ClockReading>& readings,
                                     const ByteString& timeFormat = "STANDARD") {
  TestMachine machine(readings);
  TestConsole& t = machine.t;
  Services& services = machine.services;
  ProgramState state;
  state.settings.interval = interval;
  state.settings.timeFormat = timeFormat;
  state.schedule = scheduleOf(state.settings);
  // The first pass stamps whatever the minute is, which is why 14:07 appears in the results of the
  // five- and ten-minute schedules.
  state.firstPass = true;
  std::vector<ByteString> stamps;
  // Only a change of text is recorded, so stamping the same text twice in a row would show up here
  // as one stamp.
  ByteString seen;
  const int passes = static_cast<int>(readings.size());
  t.keys.beforePoll = [&](int poll) {
    // Poll k comes after the stampings of passes before k.
    if (state.lastStamped != seen) stamps.push_back(seen = state.lastStamped);
    // The key arrives in the pass of the last reading and ends the loop before that pass stamps. A
    // list of readings therefore needs one extra at its end, often a repeat of the one before.
    if (poll == passes) t.keys.push(quitKey());
  };
  // The loop has no normal return; it is left by the exception.
  EXPECT_THROW(runClockLoop(state, services), ProgramEnd);
  return stamps;
}

// Minute 7 is stamped as the first pass, 8 and 11 are not due, and 10 is stamped once although
// more than one reading falls around it. The readings at 59.49 and 59.50 seconds lie on either
// side of the half second where a wait ends.
TEST(ClockLoop, FiveMinuteScheduleStartedAtMinuteSeven) {
  // The last reading only carries the Alt-X that ends the run.
  const std::vector<ClockReading> readings = {at(14, 7),         at(14, 7, 30),     at(14, 8),
                                              at(14, 9, 59, 49), at(14, 9, 59, 50), at(14, 10, 30),
                                              at(14, 11),        at(14, 11)};
  EXPECT_EQ(stampedTimes("FIVE", readings), (std::vector<ByteString>{"02:07 PM", "02:10 PM"}));
}

// After the first stamp at 14:54, minute 55 is due, 56 and 59 are not, and the schedule carries on
// over the hour to 15:00. Military texts are padded with three spaces to the eight characters of
// the 00:00 XX they replace.
TEST(ClockLoop, MinuteFiftyFiveGoesOnAndFiftyNineDoesNot) {
  const std::vector<ClockReading> readings = {at(14, 54), at(14, 55), at(14, 56),
                                              at(14, 59), at(15, 0),  at(15, 0)};
  EXPECT_EQ(stampedTimes("FIVE", readings, "MILITARY"),
            (std::vector<ByteString>{"14:54   ", "14:55   ", "15:00   "}));
}

TEST(ClockLoop, OneStampsEveryMinuteChangeOnce) {
  const std::vector<ClockReading> readings = {at(9, 7), at(9, 7, 10), at(9, 8),    at(9, 8, 30),
                                              at(9, 9), at(9, 9, 59), at(9, 9, 59)};
  EXPECT_EQ(stampedTimes("ONE", readings),
            (std::vector<ByteString>{"09:07 AM", "09:08 AM", "09:09 AM"}));
}

// The word has to match exactly: "FIVE " with a trailing space counts as some other word. Under
// the ten-minute schedule the readings at 14:15 and 14:25 give no stamp; under FIVE both do.
TEST(ClockLoop, OtherWordsTakeTheTenMinuteSchedule) {
  const std::vector<ClockReading> readings = {at(14, 7),  at(14, 15), at(14, 20),
                                              at(14, 25), at(14, 30), at(14, 30)};
  const std::vector<ByteString> ten = {"02:07 PM", "02:20 PM", "02:30 PM"};
  for (const char* word : {"TEN", "10", "", "FIVE "}) {
    EXPECT_EQ(stampedTimes(word, readings), ten) << '"' << word << '"';
  }
  EXPECT_EQ(stampedTimes("FIVE", readings),
            (std::vector<ByteString>{"02:07 PM", "02:15 PM", "02:20 PM", "02:25 PM", "02:30 PM"}));
}

TEST(ClockLoop, OnlyAltXEndsTheLoopAndEndsItBeforeTheLiveLine) {
  TestMachine machine({at(14, 35)});
  TestConsole& t = machine.t;
  Services& services = machine.services;
  ProgramState state;
  state.settings.interval = "ONE";
  state.schedule = scheduleOf(state.settings);
  // The explicit length is needed because the first key starts with a zero byte, which would
  // otherwise end the string at once.
  for (const ByteString& key : {ByteString("\0\x15", 2), ByteString("-"), ByteString("x")}) {
    t.keys.push(key);
  }
  t.keys.push(quitKey());
  try {
    runClockLoop(state, services);
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitStatus(), exitStatus::normal);
  }
  // Each pass takes one key, so three keys without effect and Alt-X make four polls.
  EXPECT_EQ(t.keys.polls, 4);
  EXPECT_EQ(t.text(17, 30, 50), "Actual Time: 02:35 PM");
  EXPECT_EQ(t.console.cell(17, 30).attribute, 0x0D);
  EXPECT_EQ(t.text(18, 30, 50), "Screen Time: 02:35 PM");
  // The pass that takes Alt-X ends without waiting, though it has already read the clock.
  EXPECT_EQ(t.keys.waits, 3);
  // One reading gives every text of its pass.
  EXPECT_EQ(machine.clock.reads, 4);
}

TEST(ClockLoop, WaitsUntilTheTextCanChangeAndPacesKeyPasses) {
  TestMachine machine({at(14, 35, 10), at(14, 35, 59, 50), at(14, 36, 0, 0)});
  TestConsole& t = machine.t;
  Services& services = machine.services;
  ProgramState state;
  state.settings.interval = "ONE";
  state.schedule = scheduleOf(state.settings);
  std::vector<WaitLimit> waits;
  t.keys.onWait = [&](const WaitLimit& limit) { waits.push_back(limit); };
  t.keys.beforePoll = [&](int poll) {
    // Poll 2 belongs to the second reading, so the second wait is the one that follows a key.
    if (poll == 2) t.keys.push("a");
    if (poll == 4) t.keys.push(quitKey());
  };
  EXPECT_THROW(runClockLoop(state, services), ProgramEnd);
  ASSERT_EQ(waits.size(), 3U);
  using std::chrono::milliseconds;
  // From 14:35:10.00 to 14:35:59.50 is 49.5 seconds. The wait stops half a second short of the
  // minute, and the next one covers the remaining 500 ms.
  EXPECT_EQ(waits[0].timeout, milliseconds(49'500));
  EXPECT_EQ(waits[0].keyHoldOff, milliseconds(0));
  // The pass that took a key: the next key waits its turn, the clock does not.
  EXPECT_EQ(waits[1].timeout, milliseconds(500));
  EXPECT_EQ(waits[1].keyHoldOff, milliseconds(10));
  // From the full minute the next half-second mark is 59.5 seconds away, and with no key taken in
  // this pass the hold-off is back to zero.
  EXPECT_EQ(waits[2].timeout, milliseconds(59'500));
  EXPECT_EQ(waits[2].keyHoldOff, milliseconds(0));
}

TEST(ClockLoop, ATerminationSignalEndsAtThePassBoundary) {
  TestMachine machine({at(14, 35)});
  TestConsole& t = machine.t;
  Services& services = machine.services;
  ProgramState state;
  testing::AskedSignals asked;
  services.signals = asked.requests();
  t.keys.beforePoll = [&](int poll) {
    if (poll == 2) asked.stop();
  };
  EXPECT_THROW(runClockLoop(state, services), ProgramEnd);
  // The request arrives during the second poll and is honoured before a third one; no key was ever
  // pushed.
  EXPECT_EQ(t.keys.polls, 2);
}

TEST(RunProgram, MissingTimeIniReportsFiftyThreeOnRowTwoAndExitsWithIt) {
  TempDir dir;
  testing::ScopedChdir inside(dir.path());
  TestMachine machine({at(14, 35)});
  TestConsole& t = machine.t;
  Services& services = machine.services;
  // Gives the screen old content, so that the blank row 1 below proves it was cleared before the
  // report.
  t.console.printText("old screen");
  EXPECT_EQ(runProgram(services), error::fileNotFound);
  const ByteString row = t.text(2);
  EXPECT_EQ(row.substr(0, 20), "Error 53 at pgm-ctr:");
  EXPECT_EQ(t.text(1), ByteString(80, ' '));
  EXPECT_TRUE(t.view.finished);
  EXPECT_TRUE(t.view.cursorVisible);
  // The run stopped at the configuration, before LOGIN.SCR is created.
  EXPECT_FALSE(dir.exists("LOGIN.SCR"));
}

TEST(RunProgram, RunsAConfigurationAndEndsOnAltX) {
  TempDir dir;
  testing::ScopedChdir inside(dir.path());
  dir.write("TIME.INI",
            "Output prefix\r\nOUT/\r\nTime format\r\nMilitary\r\nInterval\r\nFive\r\n"
            "Templates\r\nA.SCR\r\n[END]\r\n");
  dir.write("A.SCR", "at 00:00 XX.");
  dir.write("OUT/A.SCR", "at 00:00 XX.");
  TestMachine machine({at(14, 35, 10)});
  TestConsole& t = machine.t;
  Services& services = machine.services;
  t.keys.beforePoll = [&](int poll) {
    if (poll == 3) t.keys.push(quitKey());
  };
  EXPECT_EQ(runProgram(services), exitStatus::normal);
  // The eight characters of 00:00 XX become "14:35   ", so the copy keeps its 12 bytes, while the
  // template keeps its marker for the next stamping.
  EXPECT_EQ(dir.read("OUT/A.SCR"), "at 14:35   .");
  EXPECT_EQ(dir.read("A.SCR"), "at 00:00 XX.");
  EXPECT_TRUE(dir.exists("LOGIN.SCR"));
  // The file says Five; the word is shown in capitals.
  EXPECT_EQ(t.text(16, 33, 46), "Interval: FIVE");
  EXPECT_EQ(t.text(18, 30, 50), "Screen Time: 14:35   ");
  EXPECT_TRUE(t.view.cursorVisible);
}

TEST(RunProgram, StartUpListsEachFolderOnce) {
  TempDir dir;
  testing::ScopedChdir inside(dir.path());
  // Every name differs in case from its file, so each one is looked up in a listing.
  ByteString ini = "p,out/,f,MILITARY,i,ONE,t";
  for (int i = 0; i < 30; ++i) {
    // Not a literal + a temporary: g++ 12 at -O3 warns of an overlap there (-Wrestrict).
    const std::string name = std::string("s") + std::to_string(10 + i) + ".scr";
    dir.write(name, "at 00:00 XX");
    // Both texts are 11 bytes long. A copy of another length would lead to the problem screen
    // instead of the clock loop.
    dir.write("Out/" + name, "at 01:00 AM");
    ini += ",S" + std::to_string(10 + i) + ".SCR";
  }
  dir.write("TIME.INI", ini + ",[END]\r\n");
  dir.write("LOGIN.SCR", "");
  TestConsole t;
  ScriptedClock clock({at(14, 35)});
  PosixFileSystem real;
  testing::FaultyFileSystem counted(real);
  PosixProcessFacts drives;
  FileService files(counted, drives);
  Services services{t.console, clock, files};
  t.keys.push(quitKey());  // taken by the first pass, before it stamps

  EXPECT_EQ(runProgram(services), exitStatus::normal);
  EXPECT_EQ(t.text(16, 33, 45), "Interval: ONE");
  // Thirty templates and thirty copies are looked up with two listings, so a listing has to be
  // reused for later names in the same folder.
  EXPECT_EQ(counted.calls(SysCall::listDirectory), 2);  // the current folder and Out/
}

TEST(RunProgram, MismatchShowsTheProblemScreenAndStampsNothing) {
  TempDir dir;
  testing::ScopedChdir inside(dir.path());
  dir.write("TIME.INI", "p,OUT/,f,,i,ONE,t,A.SCR,[END]\r\n");
  dir.write("A.SCR", "at 00:00 XX.");
  dir.write("OUT/A.SCR", "short");
  TestMachine machine({at(14, 35)});
  TestConsole& t = machine.t;
  Services& services = machine.services;
  // The problem screen waits for a key; this one lets the run end.
  t.keys.push("q");
  EXPECT_EQ(runProgram(services), exitStatus::problemScreen);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "short");
  // The lengths are compared before LOGIN.SCR is created, so a mismatch leaves the folder as it
  // was.
  EXPECT_FALSE(dir.exists("LOGIN.SCR"));
  EXPECT_EQ(t.console.displayMode(), startUpDisplayMode);
  EXPECT_EQ(t.text(10), ByteString(80, ' '));
}

TEST(RunProgram, TheProblemScreenLeavesNoFileOpen) {
  TempDir dir;
  testing::ScopedChdir inside(dir.path());
  dir.write("TIME.INI", "p,OUT/,f,,i,ONE,t,A.SCR,[END]\r\n");
  dir.write("A.SCR", "at 00:00 XX.");
  dir.write("OUT/A.SCR", "short");
  dir.write("ONE.SCR", "one");
  dir.write("TWO.SCR", "two");
  TestMachine machine({at(14, 35)});
  // Two files the program did not open itself, under numbers 7 and 8, show that the problem screen
  // closes whatever the file service holds.
  machine.files.openFile("ONE.SCR", FileMode::Binary, 7, 128);
  machine.files.openFile("TWO.SCR", FileMode::Binary, 8, 128);
  machine.t.keys.push("a");
  EXPECT_EQ(runProgram(machine.services), exitStatus::problemScreen);
  EXPECT_FALSE(testing::isOpen(machine.files, 7));
  EXPECT_FALSE(testing::isOpen(machine.files, 8));
}

/// The same start-up on a run that logs, and with `once` the --once run.
struct LoggedRun {
  int status = -1;
  std::string log;
  std::string report;
  int polls = 0;
  bool problemScreenShown = false;
};

LoggedRun loggedRun(const TempDir& dir, RunMode mode) {
  testing::ScopedChdir inside(dir.path());
  TestMachine machine({at(14, 35, 10)});
  testing::CollectedOutput logged, reported;
  // runProgram writes its report to whichever sink it is given, as the out-of-memory test shows in
  // both modes. In clock mode the report stays empty because noOutput() is passed here.
  OutputSink& report = mode == RunMode::once ? static_cast<OutputSink&>(reported) : noOutput();
  Services services{machine.t.console, machine.clock,  machine.files,
                    {logged, false},   nobodyToTell(), report};
  // One key serves every case: it ends the clock loop in its first pass or dismisses the problem
  // screen. A once run must leave it unread, which a poll count of 0 shows.
  machine.t.keys.push(quitKey());
  LoggedRun run;
  run.status = runProgram(services, mode);
  run.log = logged.text;
  run.report = reported.text;
  run.polls = machine.t.keys.polls;
  run.problemScreenShown = machine.t.view.showedGraphicsMode;
  return run;
}

// `copy` is the content of OUT/A.SCR. Any 12 bytes match the template's length and let the run go
// on; "short", with 5, causes the mismatch.
void writeOneTemplate(const TempDir& dir, const std::string& copy) {
  dir.write("TIME.INI", "p,OUT/,f,MILITARY,i,TEN,t,A.SCR,[END]\r\n");
  dir.write("A.SCR", "at 00:00 XX.");
  dir.write("OUT/A.SCR", copy);
}

TEST(RunProgram, ErrorAndMismatchLeaveOneLogLineEach) {
  TempDir missing;
  const LoggedRun error = loggedRun(missing, RunMode::clock);
  EXPECT_EQ(error.status, error::fileNotFound);
  EXPECT_TRUE(error.log.starts_with("bbstime: Error 53 at pgm-ctr: ")) << error.log;
  // The log line goes further than the report on the screen: it also names the file and the
  // reason.
  EXPECT_TRUE(error.log.ends_with(": TIME.INI: no such file\n")) << error.log;
  EXPECT_TRUE(error.report.empty());

  TempDir shortCopy;
  writeOneTemplate(shortCopy, "short");
  const LoggedRun mismatch = loggedRun(shortCopy, RunMode::clock);
  EXPECT_EQ(mismatch.status, exitStatus::problemScreen);
  EXPECT_TRUE(mismatch.problemScreenShown);
  EXPECT_EQ(mismatch.log,
            "bbstime: A.SCR is 12 bytes but its copy OUT/A.SCR is 5: nothing stamped\n");

  TempDir fine;
  writeOneTemplate(fine, "at 00:00 XX.");
  // A normal run logs nothing at all.
  EXPECT_EQ(loggedRun(fine, RunMode::clock).log, "");
}

TEST(RunOnce, StampsEveryCopyOnceOffTheScheduleAndEndsWithoutAKey) {
  TempDir dir;
  writeOneTemplate(dir, "at 00:00 XX.");
  dir.write("TIME.INI", "p,OUT/,f,MILITARY,i,TEN,t,A.SCR,B.SCR,[END]\r\n");
  dir.write("B.SCR", "00:00 XX00:00 XX");
  // Sixteen bytes, like the template, but with none of its text: the length alone decides whether
  // the copy is accepted, and stamping replaces its content with the template's. The two adjacent
  // markers must both be filled.
  dir.write("OUT/B.SCR", "0123456789abcdef");
  const LoggedRun run = loggedRun(dir, RunMode::once);
  EXPECT_EQ(run.status, exitStatus::normal);
  // 14:35 is off the ten-minute marks: --once stamps whatever the interval.
  EXPECT_EQ(dir.read("OUT/A.SCR"), "at 14:35   .");
  EXPECT_EQ(dir.read("OUT/B.SCR"), "14:35   14:35   ");
  EXPECT_TRUE(dir.exists("LOGIN.SCR"));
  EXPECT_EQ(run.polls, 0);
  EXPECT_EQ(run.log + run.report, "");
}

TEST(RunOnce, MismatchEndsAtOnceWithTheLogLineAndErrorsReportAPlainLine) {
  TempDir shortCopy;
  writeOneTemplate(shortCopy, "short");
  const LoggedRun mismatch = loggedRun(shortCopy, RunMode::once);
  EXPECT_EQ(mismatch.status, exitStatus::problemScreen);
  EXPECT_EQ(mismatch.polls, 0);
  // Without a key to wait for, the once run skips the problem screen that the clock run shows for
  // the same files; the log line is the same.
  EXPECT_FALSE(mismatch.problemScreenShown);
  EXPECT_EQ(mismatch.log,
            "bbstime: A.SCR is 12 bytes but its copy OUT/A.SCR is 5: nothing stamped\n");
  EXPECT_EQ(mismatch.report, "");
  EXPECT_EQ(shortCopy.read("OUT/A.SCR"), "short");
  EXPECT_FALSE(shortCopy.exists("LOGIN.SCR"));

  TempDir missing;
  const LoggedRun error = loggedRun(missing, RunMode::once);
  EXPECT_EQ(error.status, error::fileNotFound);
  EXPECT_TRUE(error.report.starts_with("Error 53 at pgm-ctr: ")) << error.report;
  // The log line is the report without its newline, between the program name and the cause, so the
  // two cannot drift apart.
  EXPECT_TRUE(error.report.ends_with("\n"));
  EXPECT_EQ(error.log, "bbstime: " + error.report.substr(0, error.report.size() - 1) +
                           ": TIME.INI: no such file\n");
}

TEST(RunProgram, AFloodOfSkippedNamesWritesTwentyWarningsAndOneCount) {
  TempDir dir;
  writeOneTemplate(dir, "at 00:00 XX.");
  // The first comma ends the field "t" and the last one comes before A.SCR, so 5000 commas enclose
  // 4999 empty names. Twenty get a warning each and the count covers the other 4979, which makes
  // 21 lines.
  dir.write("TIME.INI", "p,OUT/,f,MILITARY,i,TEN,t" + std::string(5000, ',') + "A.SCR,[END]\r\n");
  // The two spaces after the colon surround the name, which is empty here.
  const std::string first = "skipped:  (name 1): no name";
  const std::string last = "and 4979 more names skipped";
  auto warnings = [](const std::string& text, const std::string& mark) {
    std::vector<std::string> lines;
    // Collects the rest of each line after `mark`. Should the last line lack a newline, `end` is
    // npos, the substring runs to the end of the text and the next find stops the loop.
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos;) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at + mark.size(), end - at - mark.size()));
      at = end;
    }
    return lines;
  };
  for (const RunMode mode : {RunMode::clock, RunMode::once}) {
    const std::vector<std::string> lines = warnings(loggedRun(dir, mode).log, "bbstime: ");
    // Every log line carries this mark, so 21 also means that nothing else was logged.
    ASSERT_EQ(lines.size(), 21U);
    EXPECT_EQ(lines.front(), first);
    EXPECT_EQ(lines.back(), last);
  }
  // runCheck is called directly and not through loggedRun, so the test has to enter the folder
  // itself.
  testing::ScopedChdir inside(dir.path());
  PosixFileSystem fileSystem;
  PosixProcessFacts process;
  ByteString report;
  EXPECT_EQ(runCheck(fileSystem, process, report), exitStatus::normal);
  const std::vector<std::string> lines = warnings(report, "warning: ");
  ASSERT_EQ(lines.size(), 21U);
  EXPECT_EQ(lines.front(), first);
  EXPECT_EQ(lines.back(), last);
}

/// A clock whose reading finds no memory: a failure that no raise placed.
class NoMemoryClock : public Clock {
 public:
  // A plain bad_alloc carries neither an error number nor a place; runProgram has to turn it into
  // error 7 itself.
  ClockReading now() override { throw std::bad_alloc(); }
};

TEST(RunProgram, MemoryRunOutWhereNoRaisePlacedItReportsSevenWithoutALocation) {
  TempDir dir;
  // A valid set with matching lengths, so that the clock is the only thing that fails.
  writeOneTemplate(dir, "at 00:00 XX.");
  testing::ScopedChdir inside(dir.path());
  for (const RunMode mode : {RunMode::clock, RunMode::once}) {
    TestConsole t;
    NoMemoryClock clock;
    PosixFileSystem fileSystem;
    PosixProcessFacts drives;
    FileService files{fileSystem, drives};
    testing::CollectedOutput logged, reported;
    Services services{t.console, clock, files, {logged, false}, nobodyToTell(), reported};
    EXPECT_EQ(runProgram(services, mode), error::outOfMemory);
    EXPECT_EQ(t.text(t.console.cursorRow(), 1, 8), "Error 7 ");
    // The other reports read "Error 53 at pgm-ctr: ..."; with no place known, that part is left
    // out entirely rather than filled with a zero.
    EXPECT_EQ(reported.text, "Error 7\n");
    EXPECT_EQ(logged.text, "bbstime: Error 7: out of memory\n");
  }
}

}  // namespace
}  // namespace bbstime
