// Clock events through the real clock loop on simulated time: a change of the zone's
// offset (real zones, through the C library's own rules), a step of the system clock,
// a resume from suspend. The pass after each stamps every copy, as a first pass does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "driver/clock_loop.h"
#include "driver/program.h"
#include "driver/program_state.h"
#include "driver/schedule.h"
#include "driver/time_text.h"
#include "runtime/console/keys.h"
#include "runtime/files/file_service.h"
#include "runtime/os/posix_file_system.h"
#include "support/fakes.h"
#include "support/recording_service_status.h"
#include "support/simulated_machine.h"

namespace bbstime {
namespace {

using testing::hour;
using testing::minute;
using testing::Nanos;
using testing::second;
using testing::SimulatedMachine;

/// TZ set for the test's own C library while it lives, so localtime_r follows a real
/// zone; the TZ before is put back.
class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneForTest() {
    if (before_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", before_.c_str(), 1);
    }
    tzset();
  }
  ZoneForTest(const ZoneForTest&) = delete;
  ZoneForTest& operator=(const ZoneForTest&) = delete;

  static Nanos offsetAt(Nanos utc) {
    const time_t seconds = static_cast<time_t>(utc / second);
    tm local{};
    localtime_r(&seconds, &local);
    return static_cast<Nanos>(local.tm_gmtoff) * second;
  }

  /// The first moment at or after `from` (a whole minute) where the offset changes;
  /// 0 when none within `span`.
  static Nanos nextChange(Nanos from, Nanos span) {
    const Nanos first = offsetAt(from);
    Nanos at = from;
    for (; at < from + span && offsetAt(at) == first; at += hour) {
    }
    if (at >= from + span) return 0;
    for (at -= hour; offsetAt(at) == first; at += minute) {
    }
    return at;
  }

 private:
  std::string before_;
};

constexpr Nanos nanosOf(int year, int month, int day) {
  // Days from the epoch to a date of the Gregorian calendar.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<Nanos>(era * 146097 + dayOfEra - 719468) * 24 * hour;
}

/// A run of the clock loop on the machine until `end`, with no templates: at each
/// wait, what the pass showed and what was stamped last.
struct Pass {
  Nanos utc;
  ByteString lastStamped;
};

struct LoopRun {
  std::vector<Pass> passes;
  testing::CollectedOutput log;
  testing::RecordingServiceStatus status;
};

void runUntil(SimulatedMachine& machine, const char* interval, Nanos end, LoopRun& run,
              const std::function<void(std::size_t)>& atPass = {}) {
  machine.keys.push_back({end, quitKey()});
  testing::RecordingView view;
  Console console(view, machine);
  console.startConsole();
  console.clearScreen();
  PosixFileSystem fileSystem;
  PosixProcessFacts facts;
  FileService files(fileSystem, facts);
  Services services{console, machine, files, Diagnostics(run.log, true), run.status};
  ProgramState state;
  state.settings.interval = interval;
  state.settings.timeFormat = "MILITARY";
  state.schedule = scheduleOf(state.settings);
  state.firstPass = true;
  machine.afterPass = [&] {
    run.passes.push_back({machine.utc, state.lastStamped});
    if (atPass) atPass(run.passes.size());
  };
  EXPECT_THROW(runClockLoop(state, services), ProgramEnd);
}

/// The 24-hour time text the machine's zone shows at `utc`.
ByteString shownAt(SimulatedMachine& machine, Nanos utc) {
  return timeText(roundedTime(*machine.readingAt(utc)), true);
}

struct ZoneCase {
  const char* zone;
  Nanos searchFrom;  // the changes looked for: the first two after it
  int changes;
};

// Every change in each direction, the repeated hour too, on every schedule: the pass at
// the change itself stamps the new local time.
TEST(ClockEvent, EveryOffsetChangeIsStampedAtOnce) {
  const ZoneCase cases[] = {
      {"Pacific/Chatham", nanosOf(2026, 1, 1), 2},      // +12:45 / +13:45 at 02:45
      {"Australia/Lord_Howe", nanosOf(2026, 1, 1), 2},  // +10:30 / +11, a 30-minute shift
      {"Asia/Kathmandu", nanosOf(1985, 6, 1), 1},       // +05:30 to +05:45, then none
      {"Europe/Dublin", nanosOf(2026, 1, 1), 2},
      {"America/St_Johns", nanosOf(2026, 1, 1), 2},  // -03:30 / -02:30
  };
  for (const ZoneCase& c : cases) {
    ZoneForTest zone(c.zone);
    Nanos from = c.searchFrom;
    for (int n = 0; n < c.changes; ++n) {
      const Nanos change = ZoneForTest::nextChange(from, 400 * 24 * hour);
      ASSERT_NE(change, 0) << c.zone << " change " << n;
      from = change + hour;
      for (const char* interval : {"ONE", "FIVE", "TEN"}) {
        SCOPED_TRACE(::testing::Message()
                     << c.zone << " at " << change / second << " UTC, " << interval);
        SimulatedMachine machine;
        machine.zoneOffset = &ZoneForTest::offsetAt;
        machine.utc = change - 3 * minute - 17 * second;
        LoopRun run;
        runUntil(machine, interval, change + 3 * minute, run);
        const ByteString newTime = shownAt(machine, change);
        bool passAtChange = false;
        for (const Pass& pass : run.passes) {
          if (pass.utc != change) continue;
          passAtChange = true;
          EXPECT_EQ(pass.lastStamped, newTime);
        }
        EXPECT_TRUE(passAtChange) << "no pass at the change";
        // The first pass, one a minute, the one at the change and the one of Alt-X.
        EXPECT_EQ(run.passes.size(), 9U);
        EXPECT_EQ(run.log.text.find("<5>"), std::string::npos) << run.log.text;
      }
    }
  }
}

// A zone with a quarter-hour offset and no change: the stamping minutes are its own.
TEST(ClockEvent, AQuarterHourZoneStampsItsOwnMinutes) {
  ZoneForTest zone("Asia/Kathmandu");
  SimulatedMachine machine;
  machine.zoneOffset = &ZoneForTest::offsetAt;
  machine.utc = nanosOf(2026, 12, 21) + 9 * hour + 2 * minute + 10 * second;  // 14:47:10
  LoopRun run;
  runUntil(machine, "TEN", machine.utc + 25 * minute, run);
  std::vector<ByteString> stamped;
  for (const Pass& pass : run.passes) {
    if (stamped.empty() || stamped.back() != pass.lastStamped) stamped.push_back(pass.lastStamped);
  }
  EXPECT_EQ(stamped, (std::vector<ByteString>{"14:47   ", "14:50   ", "15:00   ", "15:10   "}));
}

struct StepCase {
  const char* what;
  Nanos step;     // the system clock set by this much during the second wait
  bool told;      // the alarm told of it
  Nanos suspend;  // or a suspend of this length
  bool restamps;
  const char* logLine;
};

// Started at 14:31:10 UTC on a ten-minute schedule, so only an event stamps before 14:40.
TEST(ClockEvent, StepsAndResumesStampAtOnceAndBigStepsAreLoggedOnce) {
  const StepCase cases[] = {
      {"forward", 3 * hour + 2 * minute, false, 0, true,
       "<5>bbstime: the clock stepped forward 3 h 2 min; every copy stamped again\n"},
      {"back", -(2 * hour + 5 * second), false, 0, true,
       "<5>bbstime: the clock stepped back 2 h; every copy stamped again\n"},
      {"ten seconds", 10 * second, false, 0, true,
       "<5>bbstime: the clock stepped forward 10 s; every copy stamped again\n"},
      {"a day and more", 400 * 24 * hour + 3 * hour, false, 0, true,
       "<5>bbstime: the clock stepped forward 400 d 3 h; every copy stamped again\n"},
      {"small, unseen", 9 * second, false, 0, false, ""},
      {"small, told by the alarm", 2 * second, true, 0, true, ""},
      {"a resume", 0, false, 3 * hour, true, ""},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedMachine machine;
    const Nanos start = nanosOf(2026, 12, 21) + 14 * hour + 31 * minute + 10 * second;
    machine.utc = start;
    LoopRun run;
    Nanos eventAt = 0;
    // Alt-X comes five minutes of the clock after the start, whatever it was set to.
    const Nanos end = start + std::max(c.step, Nanos{0}) + c.suspend + 5 * minute;
    runUntil(machine, "TEN", end, run, [&](std::size_t pass) {
      if (pass != 2) return;
      machine.step(c.step);
      if (c.suspend != 0) machine.suspend(c.suspend);
      machine.clockSetInNextWait = c.told;
      eventAt = machine.utc;
    });
    ASSERT_GE(run.passes.size(), 4U);
    EXPECT_EQ(run.passes[0].lastStamped, "14:31   ");
    EXPECT_EQ(run.passes[1].lastStamped, "14:31   ");
    // The wait after the event ran its course; the pass after it stamps.
    const Pass& after = run.passes[2];
    EXPECT_EQ(after.lastStamped, c.restamps ? shownAt(machine, after.utc) : ByteString("14:31   "));
    EXPECT_GT(after.utc, eventAt);
    // The notices alone; a stamping's note is <6>.
    std::string notices;
    for (std::size_t at = run.log.text.find("<5>"); at != std::string::npos;
         at = run.log.text.find("<5>", at + 1)) {
      notices += run.log.text.substr(at, run.log.text.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(notices, c.logLine);
  }
}

// Slewing moves the system clock against the boot-time clock by a little each minute;
// over hours that adds up to far more than 10 s, and still no pass is an event.
TEST(ClockEvent, SlewingIsNoEvent) {
  SimulatedMachine machine;
  const Nanos start = nanosOf(2026, 12, 21) + 14 * hour + 31 * minute + 10 * second;
  machine.utc = start;
  LoopRun run;
  // 500 ppm, the most the kernel slews by: 30 ms a minute.
  runUntil(machine, "TEN", start + 12 * hour, run, [&](std::size_t) { machine.step(30'000'000); });
  int stampings = 0;
  for (std::size_t i = 1; i < run.passes.size(); ++i) {
    if (run.passes[i].lastStamped != run.passes[i - 1].lastStamped) ++stampings;
  }
  EXPECT_EQ(stampings, 12 * 6);  // the ten-minute marks, no more
  EXPECT_EQ(run.log.text.find("<5>"), std::string::npos) << run.log.text;
}

// The status line follows the stamping after an event, as after a first pass.
TEST(ClockEvent, TheServiceStatusTellsTheStampingAfterAnEvent) {
  SimulatedMachine machine;
  const Nanos start = nanosOf(2026, 12, 21) + 14 * hour + 31 * minute + 10 * second;
  machine.utc = start;
  LoopRun run;
  runUntil(machine, "TEN", start + hour + 3 * minute, run, [&](std::size_t pass) {
    if (pass == 1) machine.step(hour);
  });
  std::vector<std::string> statuses;
  for (const std::string& message : run.status.messages) {
    if (message.starts_with("STATUS=")) statuses.push_back(message);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "STATUS=Stamped 0 copies at 14:31; next at 14:40",
                          "STATUS=Stamped 0 copies at 15:32; next at 15:40",
                      }));
}

TEST(ClockEvent, WhatMakesAnEvent) {
  ClockReading before;
  before.systemTime = 1'800'000'000 * second;
  before.bootTime = 5000 * second;
  before.steadyTime = 4000 * second;
  before.utcOffset = 3600;
  struct Case {
    const char* what;
    Nanos system, boot, steady;
    int offset;
    bool happened;
    Nanos step;
  };
  const Case cases[] = {
      {"a minute on", 60 * second, 60 * second, 60 * second, 3600, false, 0},
      {"9.9 s forward", 69'900'000'000, 60 * second, 60 * second, 3600, false, 0},
      {"10 s forward", 70 * second, 60 * second, 60 * second, 3600, true, 10 * second},
      {"10 s back", 50 * second, 60 * second, 60 * second, 3600, true, -10 * second},
      {"a suspend", 3660 * second, 3660 * second, 60 * second, 3600, true, 0},
      {"under a second suspended", 60 * second, 60 * second, 59'100'000'000, 3600, false, 0},
      {"a new offset", 60 * second, 60 * second, 60 * second, 7200, true, 0},
  };
  for (const Case& c : cases) {
    ClockReading after = before;
    after.systemTime += c.system;
    after.bootTime += c.boot;
    after.steadyTime += c.steady;
    after.utcOffset = c.offset;
    const ClockEvent event = clockEventBetween(before, after);
    EXPECT_EQ(event.happened, c.happened) << c.what;
    EXPECT_EQ(event.step, c.step) << c.what;
  }
  // A clock without the system's counts tells only a new offset.
  ClockReading scripted;
  ClockReading later = scripted;
  later.hour = 17;
  EXPECT_FALSE(clockEventBetween(scripted, later).happened);
  later.utcOffset = 1800;
  EXPECT_TRUE(clockEventBetween(scripted, later).happened);
}

}  // namespace
}  // namespace bbstime
