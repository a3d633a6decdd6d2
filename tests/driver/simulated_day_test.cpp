// A day of simulated time through the real clock loop: the clock and the keys are
// scripted, and each wait moves the simulated time on by what it asked for, so the
// loop's own timeouts drive the day.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "driver/clock_loop.h"
#include "driver/program.h"
#include "driver/program_state.h"
#include "driver/schedule.h"
#include "runtime/console/console.h"
#include "runtime/console/keys.h"
#include "runtime/files/file_service.h"
#include "runtime/os/posix_file_system.h"
#include "support/fakes.h"
#include "support/simulated_machine.h"

namespace bbstime {
namespace {

using testing::hour;
using testing::minute;
using testing::Nanos;
using testing::second;
using testing::SimulatedMachine;

// A zone one hour ahead in summer time, from 20:00 UTC on the first day to 03:00 UTC
// on the second; local midnight falls between the two changes.
constexpr Nanos summerStarts = 20 * hour;
constexpr Nanos summerEnds = 27 * hour;

Nanos zoneOffset(Nanos utc) {
  return utc >= summerStarts && utc < summerEnds ? hour : 0;
}

struct Stamping {
  Nanos at;
  ByteString text;
};

struct Day {
  std::vector<Stamping> stampings;
  int passes = 0;
  int keys = 0;
  std::vector<Nanos> keyPasses;
};

constexpr Nanos dayStart = 12 * hour + 5 * second;
// Just before the 1440th minute change after the start: the day stamps 1440 minutes.
constexpr Nanos dayEnd = dayStart + 24 * hour - 30 * second;

Day runDay(const ByteString& interval) {
  SimulatedMachine machine;
  machine.utc = dayStart;
  machine.zoneOffset = zoneOffset;
  // A key now and then, a burst of keys that all wait at once, and Alt-X at the end.
  machine.keys.push_back({13 * hour + 10 * second + 123'456'789, "a"});
  for (int i = 0; i < 30; ++i) machine.keys.push_back({15 * hour + 30 * second, "k"});
  machine.keys.push_back({summerStarts - second / 2, "\x1b"});
  machine.keys.push_back({23 * hour + 59 * minute + 59 * second + second / 2, "m"});
  machine.keys.push_back({dayEnd, quitKey()});

  testing::RecordingView view;
  Console console(view, machine);
  console.startConsole();
  console.clearScreen();
  PosixFileSystem fileSystem;
  PosixProcessFacts drives;
  FileService files(fileSystem, drives);
  Services services{console, machine, files};
  ProgramState state;
  state.settings.interval = interval;
  state.settings.timeFormat = "STANDARD";
  state.schedule = scheduleOf(state.settings);
  state.firstPass = true;

  Day day;
  ByteString seen;
  machine.afterPass = [&] {
    if (state.lastStamped != seen) day.stampings.push_back({machine.utc, seen = state.lastStamped});
  };
  EXPECT_THROW(runClockLoop(state, services), ProgramEnd);
  EXPECT_EQ(machine.utc, dayEnd);
  day.passes = machine.passes;
  day.keys = static_cast<int>(machine.keys.size());
  day.keyPasses = machine.keyPasses;
  return day;
}

/// The stamped texts in [from, to) of simulated UTC time.
std::vector<ByteString> textsBetween(const Day& day, Nanos from, Nanos to) {
  std::vector<ByteString> texts;
  for (const Stamping& s : day.stampings) {
    if (s.at >= from && s.at < to) texts.push_back(s.text);
  }
  return texts;
}

struct ScheduleCase {
  const char* interval;
  int stampings;  // one per scheduled minute of the day
  int markMinutes;
};

TEST(SimulatedDay, EachScheduleStampsAtItsMinutesTheMomentTheyAreShown) {
  const ScheduleCase cases[] = {{"ONE", 1440, 1}, {"FIVE", 288, 5}, {"TEN", 144, 10}};
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(c.interval);
    const Day day = runDay(c.interval);
    // Each change of the zone offset shows one more text for half a second: the minute
    // turned under the old offset at :59.50, then the same moment under the new one at
    // :00.00. A loop that never waited stamped it too.
    EXPECT_EQ(day.stampings.size(), static_cast<std::size_t>(c.stampings + 2));
    ASSERT_FALSE(day.stampings.empty());
    EXPECT_EQ(day.stampings.front().at, dayStart);
    for (std::size_t i = 1; i < day.stampings.size(); ++i) {
      const Stamping& s = day.stampings[i];
      const Nanos intoMinute = s.at % minute;
      const bool zoneChange = s.at == summerStarts || s.at == summerEnds;
      EXPECT_TRUE(intoMinute == 59 * second + second / 2 || zoneChange)
          << s.text << " stamped " << intoMinute << " ns into its minute";
      const int minuteDigits = (s.text[3] - '0') * 10 + (s.text[4] - '0');
      EXPECT_EQ(minuteDigits % c.markMinutes, 0) << s.text;
    }
    // Two passes a minute (at :59.50 and :00.00), one per key, and the first.
    EXPECT_LE(day.passes, 3 * 1440 + day.keys) << "passes";
    // In fact one a minute (at :59.50), one at each zone change, one per key, the first.
    EXPECT_LE(day.passes, 1440 + 2 + day.keys + 1) << "passes";
    for (std::size_t i = 1; i < day.keyPasses.size(); ++i) {
      EXPECT_GE(day.keyPasses[i] - day.keyPasses[i - 1], 10'000'000) << "key passes too close";
    }
  }
}

TEST(SimulatedDay, MidnightAndBothZoneChangesShowEveryText) {
  const Day day = runDay("ONE");
  EXPECT_EQ(textsBetween(day, summerStarts - 2 * minute, summerStarts + minute),
            (std::vector<ByteString>{"07:59 PM", "08:00 PM", "09:00 PM", "09:01 PM"}));
  EXPECT_EQ(textsBetween(day, 23 * hour - 2 * minute, 23 * hour + minute),
            (std::vector<ByteString>{"11:59 PM", "12:00 AM", "12:01 AM"}));
  EXPECT_EQ(textsBetween(day, summerEnds - 2 * minute, summerEnds + minute),
            (std::vector<ByteString>{"03:59 AM", "04:00 AM", "03:00 AM", "03:01 AM"}));
}

}  // namespace
}  // namespace bbstime
