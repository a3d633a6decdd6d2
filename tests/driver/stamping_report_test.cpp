/*
 * Checks the two texts that report a stamping, the status line with its next time and the shorter
 * log line. Clock readings pass through roundedTime first, so the minute reported is the rounded
 * one, and a schedule built from an interval name decides which minute comes next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver/schedule.h"
#include "driver/time_text.h"
#include "support/fakes.h"

namespace bbstime {
namespace {

using testing::at;

Schedule scheduleFor(const ByteString& interval) {
  Settings settings;
  settings.interval = interval;
  return scheduleOf(settings);
}

// The next minute is strictly later than the shown one: 14:35 on FIVE gives 14:40, not 14:35
// again.
TEST(StampingReport, TheShownMinuteAndTheNextOneTheScheduleStamps) {
  struct Case {
    ClockReading reading;
    const char* interval;
    const char* shown;
    const char* next;
  };
  const std::vector<Case> cases = {
      {at(14, 35, 10), "FIVE", "14:35", "14:40"},
      {at(14, 34, 10), "FIVE", "14:34", "14:35"},
      {at(14, 35, 10), "ONE", "14:35", "14:36"},
      {at(14, 35, 10), "TEN", "14:35", "14:40"},
      {at(14, 50), "", "14:50", "15:00"},
      // The minute as the time text rounds it.
      {at(14, 34, 59, 50), "FIVE", "14:35", "14:40"},
      {at(23, 59, 59, 50), "ONE", "00:00", "00:01"},
      {at(23, 55), "FIVE", "23:55", "00:00"},
      {at(23, 59), "ONE", "23:59", "00:00"},
  };
  for (const Case& c : cases) {
    const RoundedTime time = roundedTime(c.reading);
    EXPECT_EQ(minuteText(time), c.shown) << c.shown << " " << c.interval;
    // Only the end of the line is compared here; the count and its wording are checked in the test
    // below.
    EXPECT_TRUE(stampedStatusLine(1, time, scheduleFor(c.interval))
                    .ends_with("; next at " + std::string(c.next)))
        << c.shown << " " << c.interval;
  }
}

TEST(StampingReport, TheManagersLineAndTheJournalsLine) {
  EXPECT_EQ(stampedStatusLine(100, roundedTime(at(14, 35, 10)), scheduleFor("FIVE")),
            "Stamped 100 copies at 14:35; next at 14:40");
  EXPECT_EQ(stampedStatusLine(1, roundedTime(at(9, 5)), scheduleFor("ONE")),
            "Stamped 1 copy at 09:05; next at 09:06");
  // The log line names no next minute, so it needs no schedule.
  EXPECT_EQ(stampedLogLine(100, roundedTime(at(14, 35, 10))), "stamped 100 copies at 14:35");
  // Zero takes the plural, as 100 does; only a count of one reads "copy".
  EXPECT_EQ(stampedLogLine(0, roundedTime(at(14, 35, 10))), "stamped 0 copies at 14:35");
}

}  // namespace
}  // namespace bbstime
