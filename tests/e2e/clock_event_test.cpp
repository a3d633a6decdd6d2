// The real program under faketime across clock events: a change of the zone's offset
// (TZ set to a real zone, the faked clock started three seconds before the change), and
// a step of the system clock forward and back (libfaketime's timestamp file, read anew
// at every call, with the monotonic clocks left alone so the step shows). After each,
// the copies show the new local time at the next pass, whatever the interval.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace bbstime::e2e {
namespace {

const std::string welcome = "Our local time is 00:00 XX.\r\n";

/// A board in its own scratch folder on one interval, in the 24-hour form.
struct Board {
  explicit Board(const std::string& interval) {
    scratch.write("TIME.INI", timeIni("STAMPED\\", "Military", interval, {"WELCOME.SCR"}));
    scratch.write("WELCOME.SCR", welcome);
    scratch.write("STAMPED/WELCOME.SCR", welcome);
  }
  bool copyShows(const std::string& timeText) const {
    return scratch.read("STAMPED/WELCOME.SCR") == stamped(welcome, timeText);
  }
  std::string copy() const { return scratch.read("STAMPED/WELCOME.SCR").value_or("-"); }
  TempDir scratch;
};

/// FAKETIME for a clock that runs from `utc` (seconds of the epoch) on: an offset from
/// the real clock, which names the moment in no zone, so a repeated hour is no doubt.
std::string fakeClockFrom(std::time_t utc) {
  const long long offset = static_cast<long long>(utc) - static_cast<long long>(std::time(nullptr));
  std::string text = offset >= 0 ? "+" : "";
  text += std::to_string(offset);
  return text;
}

struct ZoneChange {
  const char* name;
  const char* zone;
  std::time_t at;       // the change, seconds of the epoch
  const char* before;   // the local time a second before it
  const char* newTime;  // and at it
};

void PrintTo(const ZoneChange& c, std::ostream* out) {
  *out << c.name;
}

class OffsetChange : public ::testing::TestWithParam<ZoneChange> {};

TEST_P(OffsetChange, IsStampedAtOnceOnEverySchedule) {
  if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  const ZoneChange& c = GetParam();
  std::vector<std::unique_ptr<Board>> boards;
  std::vector<std::unique_ptr<PipeSession>> runs;
  for (const char* interval : {"One", "Five", "Ten"}) {
    boards.push_back(std::make_unique<Board>(interval));
    Launch l;
    l.workDir = boards.back()->scratch.path();
    l.fakeTime = fakeClockFrom(c.at - 3);
    l.extraEnv = {{"TZ", c.zone}};
    runs.push_back(std::make_unique<PipeSession>(l));
  }
  // The first pass stamps the time before the change; three seconds on the change
  // comes, and the pass at it stamps it: long before any next minute, where a schedule
  // would stamp it anyway.
  const std::string before = std::string(c.before) + "   ";
  std::vector<bool> sawBefore(boards.size(), false);
  const bool stamped = runs[0]->waitFor(
      [&] {
        bool all = true;
        for (std::size_t i = 0; i < boards.size(); ++i) {
          if (boards[i]->copyShows(before)) sawBefore[i] = true;
          all = all && boards[i]->copyShows(c.newTime);
        }
        return all;
      },
      10s);
  for (std::size_t i = 0; i < boards.size(); ++i) {
    EXPECT_TRUE(boards[i]->copyShows(c.newTime))
        << "board " << i << " copy: " << boards[i]->copy() << "\nerrors: " << runs[i]->errors();
    EXPECT_TRUE(sawBefore[i]) << "board " << i << " never showed " << before;
  }
  EXPECT_TRUE(stamped);
  for (auto& run : runs) {
    run->signal(SIGTERM);
    const ExitStatus status = run->waitExit();
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
    EXPECT_EQ(run->errors().find("stepped"), std::string::npos) << run->errors();
  }
}

const ZoneChange zoneChanges[] = {
    {"ChathamForward", "Pacific/Chatham", 1790431200, "02:44", "03:45   "},
    {"ChathamBack", "Pacific/Chatham", 1775311200, "03:44", "02:45   "},
    {"LordHoweForward", "Australia/Lord_Howe", 1791041400, "01:59", "02:30   "},
    {"LordHoweBack", "Australia/Lord_Howe", 1775314800, "01:59", "01:30   "},
    {"KathmanduForward", "Asia/Kathmandu", 504901800, "23:59", "00:15   "},
    {"DublinForward", "Europe/Dublin", 1774746000, "00:59", "02:00   "},
    {"DublinBack", "Europe/Dublin", 1792890000, "01:59", "01:00   "},
    {"StJohnsForward", "America/St_Johns", 1772947800, "01:59", "03:00   "},
    {"StJohnsBack", "America/St_Johns", 1793507400, "01:59", "01:00   "},
};
INSTANTIATE_TEST_SUITE_P(Zones, OffsetChange, ::testing::ValuesIn(zoneChanges),
                         [](const auto& info) { return std::string(info.param.name); });

struct Step {
  const char* name;
  const char* to;       // the timestamp file's new content
  const char* newTime;  // what the copy shows at the pass after
  const char* notice;   // the line on standard error
};

void PrintTo(const Step& c, std::ostream* out) {
  *out << c.name;
}

class ClockStep : public ::testing::TestWithParam<Step> {};

// Started at 14:31:58 UTC on a ten-minute schedule: only the step stamps before 14:40.
TEST_P(ClockStep, IsStampedAtTheNextPassAndLoggedOnce) {
  const std::string library = fakeTimeLibrary();
  if (library.empty()) GTEST_SKIP() << "libfaketime is not installed";
  const Step& c = GetParam();
  Board board("Ten");
  const std::filesystem::path timestamp = board.scratch.path() / "faked-time";
  board.scratch.write("faked-time", "@2026-12-21 14:31:58\n");
  Launch l;
  l.workDir = board.scratch.path();
  l.extraEnv = {{"LD_PRELOAD", library},
                {"FAKETIME_TIMESTAMP_FILE", timestamp.string()},
                {"FAKETIME_NO_CACHE", "1"},
                {"DONT_FAKE_MONOTONIC", "1"}};
  PipeSession s(l);
  ASSERT_TRUE(s.waitFor([&] { return board.copyShows("14:31   "); })) << board.copy();
  // A new file, put in place whole: the program never reads half of it.
  board.scratch.write("faked-time.new", std::string(c.to) + "\n");
  std::filesystem::rename(board.scratch.path() / "faked-time.new", timestamp);
  // The wait for 14:31:59.50 ends on its real moment, and finds the clock elsewhere.
  EXPECT_TRUE(s.waitFor([&] { return board.copyShows(c.newTime); }, 10s))
      << "copy: " << board.copy() << "\nerrors: " << s.errors();
  EXPECT_TRUE(s.waitFor([&] { return s.errors().find(c.notice) != std::string::npos; }, 2s))
      << s.errors();
  // The pass of Alt-X compares its reading too: no line more.
  s.send("\033x");
  const ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  EXPECT_EQ(s.errors(), std::string("bbstime: ") + c.notice + "\n");
}

const Step steps[] = {
    // 3 h 2 min 30 s on, less the second or so the step came after the start.
    {"Forward", "@2026-12-21 17:34:28", "17:34   ",
     "the clock stepped forward 3 h 2 min; every copy stamped again"},
    {"Back", "@2026-12-21 12:29:28", "12:29   ",
     "the clock stepped back 2 h 2 min; every copy stamped again"},
};
INSTANTIATE_TEST_SUITE_P(Faketime, ClockStep, ::testing::ValuesIn(steps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bbstime::e2e
