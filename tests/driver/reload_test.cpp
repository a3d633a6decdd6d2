/*
 * Runs the program over a temporary board with scripted keys and clock readings, then judges it by
 * the stamped copies, the screen, the log and the service status messages. Key polls set the
 * order: the edit and the reload request come at poll 1, after the first pass has stamped, and
 * poll 3 quits. File system wrappers and a clock hook place edits, failures, signals or a normal
 * end inside the reload itself. The last two tests ask for no reload and check that waits stay
 * short enough to feed a watchdog.
 */
#include "driver/reload.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/clock_loop.h"
#include "driver/program.h"
#include "driver/program_state.h"
#include "driver/schedule.h"
#include "runtime/console/console.h"
#include "runtime/console/keys.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/files/forwarding_file_system.h"
#include "runtime/os/posix_file_system.h"
#include "runtime/os/process.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/recording_service_status.h"
#include "support/signal_child.h"
#include "support/temp_dir.h"

namespace bbstime {
namespace {

using testing::RecordingServiceStatus;
using testing::ScriptedClock;
using testing::TempDir;
using testing::TestConsole;

using testing::at;

/// Acts just before the nth open of a file whose path ends with `name`: as a sysop's
/// editor, or a stop, may come at any moment of a reload.
class AtOpen : public ForwardingFileSystem {
 public:
  AtOpen(FileSystem& inner, std::string name, int n, std::function<void()> act)
      : ForwardingFileSystem(inner), name_(std::move(name)), at_(n), act_(std::move(act)) {}
  SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                      FinalLink link) override {
    // The count moves only on a matching path, and the equality lets `act` run once. It runs
    // before the forwarded call, so that open already meets the edited files.
    if (path.ends_with(name_) && ++opens_ == at_) act_();
    return ForwardingFileSystem::open(path, access, create, link);
  }

 private:
  std::string name_;
  int at_;
  std::function<void()> act_;
  int opens_ = 0;
};

/// A clock that counts the zone re-readings a reload asks for, and may act on each.
class ZoneCountingClock : public ScriptedClock {
 public:
  using ScriptedClock::ScriptedClock;
  void rereadZone() override {
    ++rereads;
    if (onReread) onReread(rereads);
  }
  int rereads = 0;
  std::function<void(int)> onReread;
};

/// A board and a run of the whole program over it: a reload is asked for before the
/// second pass, after `change` has edited the board; Alt-X comes at the third.
struct ReloadRun {
  // The copy starts as long as its screen file, 12 bytes, since a copy of another length stops a
  // start at the problem screen. A stamp at 14:35 turns `at 00:00 XX.` into `at 14:35   .`, with
  // blanks for the XX under MILITARY.
  explicit ReloadRun(std::vector<ClockReading> readings) : clock(std::move(readings)) {
    dir.write("TIME.INI", "p,OUT/,f,MILITARY,i,FIVE,t,A.SCR,[END]\r\n");
    dir.write("A.SCR", "at 00:00 XX.");
    dir.write("OUT/A.SCR", "at 00:00 XX.");
  }

  int run(FileSystem& fileSystem, const std::function<void()>& change) {
    testing::ScopedChdir inside(dir.path());
    FileService files(fileSystem, drives);
    Services services{t.console, clock, files, {logged, false}, status};
    // Copied when the run begins, so a test that wants other requests must set `signals` before it
    // calls run.
    services.signals = signals;
    // The edit comes before the request, so the reload reads the new files.
    t.keys.beforePoll = [&](int poll) {
      if (poll == 1) {
        change();
        asked.reload();
      }
      if (poll == 3) t.keys.push(quitKey());
    };
    return runProgram(services);
  }
  int run(const std::function<void()>& change) { return run(posix, change); }

  TempDir dir;
  TestConsole t;
  ZoneCountingClock clock;
  PosixFileSystem posix;
  PosixProcessFacts drives;
  testing::CollectedOutput logged;
  RecordingServiceStatus status;
  // Must stay declared before `signals`, whose initializer calls it: members are initialized in
  // order of declaration.
  testing::AskedSignals asked;
  /// What the run looks at: the test's own requests, or the process's.
  SignalRequests signals = asked.requests();
};

// All three readings fall in 14:35, so the second stamping of that minute comes from the reload.
// The third pass, still in 14:35, adds no status line.
TEST(Reload, AGoodSetReplacesTheOldOneIsDrawnAndStampedAtOnce) {
  ReloadRun r({at(14, 35, 10), at(14, 35, 20), at(14, 35, 30)});
  const int exit = r.run([&] {
    r.dir.write("TIME.INI", "p,OUT/,f,MILITARY,i,ONE,t,A.SCR,B.SCR,[END]\r\n");
    r.dir.write("A.SCR", "AT 00:00 XX!");
    r.dir.write("B.SCR", "b 00:00 XX");
    r.dir.write("OUT/B.SCR", "b 00:00 XX");
  });
  EXPECT_EQ(exit, exitStatus::normal);
  // The same minute again: a reload stamps as a first pass does.
  EXPECT_EQ(r.dir.read("OUT/A.SCR"), "AT 14:35   !");
  EXPECT_EQ(r.dir.read("OUT/B.SCR"), "b 14:35   ");
  EXPECT_EQ(r.t.text(16, 33, 45), "Interval: ONE");
  EXPECT_EQ(r.t.text(18, 30, 50), "Screen Time: 14:35   ");
  EXPECT_EQ(r.clock.rereads, 1);
  EXPECT_EQ(r.logged.text, "");
  // READY=1 answers RELOADING=1 before the new set's first stamping is reported, the same order as
  // at the start. The next time moves from 14:40 to 14:36 because ONE replaced FIVE.
  EXPECT_EQ(r.status.messages,
            (std::vector<std::string>{
                "READY=1", "STATUS=Stamped 1 copy at 14:35; next at 14:40", "RELOADING=1",
                "READY=1", "STATUS=Stamped 2 copies at 14:35; next at 14:36", "STOPPING=1"}));
}

TEST(Reload, ASetThatWouldFailChangesNothingAndTheOldOneGoesOn) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> change;
    std::string logEnd;  // what the log line says after its start
  };
  // The sets that can be read ask for ONE, so one that took effect despite its refusal would show
  // in the interval on the screen.
  const std::vector<Case> cases = {
      {"TIME.INI gone", [](const TempDir& d) { std::filesystem::remove(d / "TIME.INI"); },
       "TIME.INI: no such file; reload refused, the old set stays\n"},
      {"a copy of another length",
       [](const TempDir& d) {
         d.write("TIME.INI", "p,OUT/,f,MILITARY,i,ONE,t,A.SCR,B.SCR,[END]\r\n");
         d.write("B.SCR", "b 00:00 XX");
         d.write("OUT/B.SCR", "short");
       },
       "B.SCR is 10 bytes but its copy OUT/B.SCR is 5; reload refused, the old set stays\n"},
      {"a missing copy, which a start would create empty",
       [](const TempDir& d) {
         d.write("TIME.INI", "p,OUT/,f,MILITARY,i,ONE,t,A.SCR,C.SCR,[END]\r\n");
         d.write("C.SCR", "c 00:00 XX");
       },
       "C.SCR is 10 bytes but its copy OUT/C.SCR is 0; reload refused, the old set stays\n"},
      {"a copy folder that is not there",
       [](const TempDir& d) { d.write("TIME.INI", "p,NEW/,f,MILITARY,i,ONE,t,A.SCR,[END]\r\n"); },
       "NEW/A.SCR: a folder on the way is missing; reload refused, the old set stays\n"},
  };
  for (const Case& c : cases) {
    // The next minute: the old set stamps it as its schedule says.
    ReloadRun r({at(14, 35, 10), at(14, 40, 10), at(14, 40, 20)});
    const int exit = r.run([&] { c.change(r.dir); });
    EXPECT_EQ(exit, exitStatus::normal) << c.what;
    EXPECT_EQ(r.dir.read("OUT/A.SCR"), "at 14:40   .") << c.what;
    EXPECT_FALSE(r.dir.exists("OUT/C.SCR")) << c.what;
    EXPECT_FALSE(r.dir.exists("NEW")) << c.what;
    // One case writes this copy, and there it must keep its wrong content; in the others the
    // fallback lets the absent file pass.
    EXPECT_EQ(r.dir.read("OUT/B.SCR").value_or("short"), "short") << c.what;
    EXPECT_EQ(r.t.text(16, 33, 46), "Interval: FIVE") << c.what;
    EXPECT_TRUE(r.logged.text.ends_with(c.logEnd)) << c.what << ": " << r.logged.text;
    // The first newline must also be the last character. An empty log would pass this line, as
    // size() - 1 then wraps round to npos, but it fails the check above.
    EXPECT_EQ(r.logged.text.find('\n'), r.logged.text.size() - 1) << c.what << ": one line";
    // Guards the indexes up to 4 below. A refusal sends its STATUS before READY=1, the reverse of
    // an accepted reload.
    ASSERT_GE(r.status.messages.size(), 5U) << c.what;
    EXPECT_EQ(r.status.messages[2], "RELOADING=1") << c.what;
    EXPECT_TRUE(r.status.messages[3].starts_with("STATUS=")) << c.what;
    EXPECT_EQ(r.status.messages[4], "READY=1") << c.what;
  }
}

TEST(Reload, ACopyTheProcessMayNotWriteIsRefusedAsItsFirstStampingWouldBe) {
  ReloadRun r({at(14, 35, 10), at(14, 40, 10), at(14, 40, 20)});
  testing::FaultyFileSystem faulty(r.posix);
  // Root may write any file: the refusal a read-only copy meets is injected, and only
  // the dry run asks for it.
  const int exit = r.run(faulty, [&] {
    r.dir.write("TIME.INI", "p,OUT/,f,MILITARY,i,ONE,t,A.SCR,[END]\r\n");
    // Armed inside the edit, after the first pass, so the start runs without the fault. The set
    // itself changes nothing but the interval, which leaves the injected refusal as the reason to
    // turn it down.
    faulty.failNext(testing::SysCall::writeRefusal, EROFS, 100);
  });
  EXPECT_EQ(exit, exitStatus::normal);
  EXPECT_EQ(r.dir.read("OUT/A.SCR"), "at 14:40   .");
  EXPECT_TRUE(r.logged.text.starts_with("bbstime: Error 75 at pgm-ctr: ")) << r.logged.text;
  EXPECT_TRUE(r.logged.text.ends_with("; reload refused, the old set stays\n")) << r.logged.text;
}

TEST(Reload, ATimeIniChangedAfterItsOneReadLeavesTheSetThatWasChecked) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> change;
  };
  const std::vector<Case> cases = {
      {"removed", [](const TempDir& d) { std::filesystem::remove(d / "TIME.INI"); }},
      {"swapped for a set that would create a copy and then fail",
       [](const TempDir& d) {
         // A second read of TIME.INI would show as interval TEN, and starting this set would leave
         // an OUT/C.SCR behind.
         d.write("TIME.INI", "p,OUT/,f,MILITARY,i,TEN,t,A.SCR,C.SCR,[END]\r\n");
         d.write("C.SCR", "c 00:00 XX");
       }},
  };
  for (const Case& c : cases) {
    ReloadRun r({at(14, 35, 10), at(14, 40, 10), at(14, 40, 20)});
    // There, so that each start opens it once: the second open is the reload's trial,
    // after TIME.INI was read and before what the start of its set creates is made.
    r.dir.write("LOGIN.SCR", "");
    AtOpen changing(r.posix, "LOGIN.SCR", 2, [&] { c.change(r.dir); });
    const int exit = r.run(changing, [&] {
      r.dir.write("TIME.INI", "p,OUT/,f,MILITARY,i,ONE,t,A.SCR,B.SCR,[END]\r\n");
      r.dir.write("B.SCR", "b 00:00 XX");
      r.dir.write("OUT/B.SCR", "b 00:00 XX");
    });
    EXPECT_EQ(exit, exitStatus::normal) << c.what;
    // No log line means the reload was accepted, with the set as first read: ONE, A.SCR and B.SCR.
    EXPECT_EQ(r.logged.text, "") << c.what;
    EXPECT_FALSE(r.dir.exists("OUT/C.SCR")) << c.what;
    EXPECT_EQ(r.t.text(16, 33, 45), "Interval: ONE") << c.what;
    EXPECT_EQ(r.dir.read("OUT/B.SCR"), "b 14:40   ") << c.what;
    EXPECT_EQ(r.dir.read("OUT/A.SCR"), "at 14:40   .") << c.what;
  }
}

TEST(Reload, TheNormalEndDuringAReloadEndsTheProgramAndIsNoRefusal) {
  struct Case {
    const char* name;
    // The start opens TIME.INI once, so its open 2 is the reload's. LOGIN.SCR is opened by the
    // start and then by the trial, so its open 3 comes when the checked set is put in place.
    int open;
  };
  // The reload's load of TIME.INI, and its LOGIN.SCR made for real.
  for (const Case& c : {Case{"TIME.INI", 2}, Case{"LOGIN.SCR", 3}}) {
    ReloadRun r({at(14, 35, 10), at(14, 40, 10), at(14, 40, 20)});
    r.dir.write("LOGIN.SCR", "");  // so that each start opens it once
    // The end comes from within a file open, where a failure would mean a refused reload. It must
    // not be taken for one: nothing is logged, and no later pass stamps 14:40.
    AtOpen stopping(r.posix, c.name, c.open, [] { endProgram(exitStatus::normal); });
    const int exit = r.run(stopping, [] {});
    EXPECT_EQ(exit, exitStatus::normal) << c.name;
    EXPECT_EQ(r.logged.text, "") << c.name;
    EXPECT_EQ(r.dir.read("OUT/A.SCR"), "at 14:35   .") << c.name;
    EXPECT_EQ(r.status.messages.back(), "STOPPING=1") << c.name;
  }
}

TEST(Reload, SignalsDuringAReloadGiveOneMoreNotOneEach) {
  testing::withSignalsTaken([] {
    ReloadRun r({at(14, 35, 10), at(14, 35, 20), at(14, 35, 30), at(14, 35, 40)});
    // From here real signals count; run still calls asked.reload(), but the program no longer
    // looks at those requests.
    r.signals = signalRequests();
    // Five signals arrive while the first reload is under way and must merge into one more. The
    // second re-reading raises none, so the count settles at 2.
    r.clock.onReread = [](int reread) {
      if (reread == 1) {
        for (int i = 0; i < 5; ++i) std::raise(SIGUSR1);
      }
    };
    const int exit = r.run([] {
      for (int i = 0; i < 5; ++i) std::raise(SIGUSR1);
    });
    EXPECT_EQ(exit, exitStatus::normal);
    EXPECT_EQ(r.clock.rereads, 2);
    EXPECT_EQ(std::count(r.status.messages.begin(), r.status.messages.end(), "RELOADING=1"), 2);
    EXPECT_FALSE(r.signals.stopAsked());
  });
}

TEST(ClockLoop, AWatchdogIsPingedEveryPassAndNoWaitPassesHalfItsInterval) {
  using std::chrono::seconds;
  PosixFileSystem fileSystem;
  PosixProcessFacts drives;
  FileService files(fileSystem, drives);
  // Half of 20 s is 10 s, shorter than the 49.5 s from 14:35:10 to 14:35:59.50, so it cuts the
  // wait. Half of 600 s is 300 s and leaves the wait alone. The target is 59.50 because a reading
  // rounds into the next minute from there.
  for (const auto& watchdog : {std::optional<std::chrono::nanoseconds>(seconds(20)),
                               std::optional<std::chrono::nanoseconds>(seconds(600))}) {
    TestConsole t;
    ScriptedClock clock({at(14, 35, 10), at(14, 35, 20), at(14, 35, 30)});
    RecordingServiceStatus status;
    status.watchdog = watchdog;
    Services services{t.console, clock, files, {}, status};
    std::vector<WaitLimit> waits;
    t.keys.onWait = [&](const WaitLimit& limit) { waits.push_back(limit); };
    t.keys.beforePoll = [&](int poll) {
      if (poll == 3) t.keys.push(quitKey());
    };
    ProgramState state;
    state.settings.interval = "ONE";
    state.schedule = scheduleOf(state.settings);
    EXPECT_THROW(runClockLoop(state, services), ProgramEnd);
    // Polls 1 and 2 find no key and each leads to a wait; poll 3 finds the quit key, so no third
    // wait follows.
    ASSERT_EQ(waits.size(), 2U);
    // 50 s to hh:mm:59.50 from the first reading; a 20 s watchdog cuts it to 10 s.
    const auto expected = *watchdog == seconds(20) ? std::chrono::nanoseconds(seconds(10))
                                                   : seconds(49) + std::chrono::milliseconds(500);
    EXPECT_EQ(waits[0].timeout, expected);
    EXPECT_EQ(std::count(status.messages.begin(), status.messages.end(), "WATCHDOG=1"), 2);
  }
}

TEST(ProblemScreen, ItsKeyWaitKeepsAWatchdogFed) {
  TempDir dir;
  testing::ScopedChdir inside(dir.path());
  dir.write("TIME.INI", "p,OUT/,f,,i,ONE,t,A.SCR,[END]\r\n");
  dir.write("A.SCR", "at 00:00 XX.");
  dir.write("OUT/A.SCR", "short");
  TestConsole t;
  ScriptedClock clock({at(14, 35)});
  PosixFileSystem fileSystem;
  PosixProcessFacts drives;
  FileService files(fileSystem, drives);
  RecordingServiceStatus status;
  status.watchdog = std::chrono::seconds(30);
  Services services{t.console, clock, files, {}, status};
  std::vector<WaitLimit> waits;
  // The key is pushed only during the third wait, so the problem screen must go back to waiting
  // after each one that ends without a key. Each lasts 15 s, half of the 30 s watchdog, and has
  // its own ping.
  t.keys.onWait = [&](const WaitLimit& limit) {
    waits.push_back(limit);
    if (waits.size() == 3) t.keys.push("q");
  };
  EXPECT_EQ(runProgram(services), exitStatus::problemScreen);
  ASSERT_EQ(waits.size(), 3U);
  for (const WaitLimit& limit : waits) EXPECT_EQ(limit.timeout, std::chrono::seconds(15));
  EXPECT_EQ(std::count(status.messages.begin(), status.messages.end(), "WATCHDOG=1"), 3);
  // The problem is the first message, where a good start sends READY=1 first.
  EXPECT_EQ(status.messages.front(),
            "STATUS=A.SCR is 12 bytes but its copy OUT/A.SCR is 5: nothing stamped");
  EXPECT_EQ(status.messages.back(), "STOPPING=1");
}

}  // namespace
}  // namespace bbstime
