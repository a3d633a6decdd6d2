/*
 * Checks how a clock reading becomes the stamped text and how long that text stays valid. Readings
 * are rounded to a whole second by roundedTime, and timeText or minuteText then writes the result,
 * so the shown minute turns half a second early, at :59.50. The wait tests rest on that same
 * moment: untilTimeTextCanChange must end there, or at the whole minute where the zone's offset
 * may change. Separate tests cover numberText, which writes a schedule's quotients and raises an
 * error for values it has no form for.
 */
#include "driver/time_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <limits>

#include "support/fakes.h"
#include "support/schedule_reference.h"
#include "support/simulated_machine.h"

namespace bbstime {
namespace {

using testing::noTextForm;
using testing::numberText;

using testing::at;

// The 24-hour form is padded with three spaces to eight bytes, the width of the 12-hour form with
// its AM or PM.
ByteString militaryText(const ClockReading& reading) {
  return timeText(roundedTime(reading), true);
}

ByteString twelveHourText(const ClockReading& reading) {
  return timeText(roundedTime(reading), false);
}

TEST(TimeText, EveryHourInBothForms) {
  struct Row {
    int hour;
    const char* military;
    const char* twelveHour;
  };
  // Hours 0 and 12 both show as 12 in the 12-hour form and differ only in AM and PM. Minute 7
  // shows that the leading zero is kept.
  const Row rows[] = {
      {0, "00:07   ", "12:07 AM"},  {1, "01:07   ", "01:07 AM"},  {2, "02:07   ", "02:07 AM"},
      {3, "03:07   ", "03:07 AM"},  {4, "04:07   ", "04:07 AM"},  {5, "05:07   ", "05:07 AM"},
      {6, "06:07   ", "06:07 AM"},  {7, "07:07   ", "07:07 AM"},  {8, "08:07   ", "08:07 AM"},
      {9, "09:07   ", "09:07 AM"},  {10, "10:07   ", "10:07 AM"}, {11, "11:07   ", "11:07 AM"},
      {12, "12:07   ", "12:07 PM"}, {13, "13:07   ", "01:07 PM"}, {14, "14:07   ", "02:07 PM"},
      {15, "15:07   ", "03:07 PM"}, {16, "16:07   ", "04:07 PM"}, {17, "17:07   ", "05:07 PM"},
      {18, "18:07   ", "06:07 PM"}, {19, "19:07   ", "07:07 PM"}, {20, "20:07   ", "08:07 PM"},
      {21, "21:07   ", "09:07 PM"}, {22, "22:07   ", "10:07 PM"}, {23, "23:07   ", "11:07 PM"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hour);
    EXPECT_EQ(militaryText(at(row.hour, 7, 12, 3)), row.military);
    EXPECT_EQ(twelveHourText(at(row.hour, 7, 12, 3)), row.twelveHour);
    EXPECT_EQ(roundedTime(at(row.hour, 7, 12, 3)).minute, 7);
  }
}

// The carry can run through second, minute and hour: 13:59:59.50 becomes 14:00:00, while
// 13:59:59.49 stays in 13:59. At 23:59:59.50 the hour wraps to 0. A carry may also stop early, as
// 14:34:58.50 only reaches second 59.
TEST(TimeText, HalfASecondRoundsUpWithTheCarries) {
  struct Case {
    ClockReading reading;
    RoundedTime rounded;
    const char* military;
    const char* twelveHour;
  };
  const Case cases[] = {
      {at(13, 59, 59, 50), {14, 0, 0}, "14:00   ", "02:00 PM"},
      {at(13, 59, 59, 49), {13, 59, 59}, "13:59   ", "01:59 PM"},
      {at(23, 59, 59, 50), {0, 0, 0}, "00:00   ", "12:00 AM"},
      {at(23, 59, 59, 99), {0, 0, 0}, "00:00   ", "12:00 AM"},
      {at(11, 59, 59, 50), {12, 0, 0}, "12:00   ", "12:00 PM"},
      {at(14, 34, 59, 50), {14, 35, 0}, "14:35   ", "02:35 PM"},
      {at(14, 34, 58, 50), {14, 34, 59}, "14:34   ", "02:34 PM"},
      {at(0, 30, 0, 0), {0, 30, 0}, "00:30   ", "12:30 AM"},
      {at(12, 30, 0, 0), {12, 30, 0}, "12:30   ", "12:30 PM"},
      {at(9, 5, 3, 0), {9, 5, 3}, "09:05   ", "09:05 AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.military);
    EXPECT_EQ(roundedTime(c.reading), c.rounded);
    EXPECT_EQ(militaryText(c.reading), c.military);
    EXPECT_EQ(twelveHourText(c.reading), c.twelveHour);
  }
}

TEST(TimeText, TheMinuteTextIsTheTwentyFourHourMinute) {
  EXPECT_EQ(minuteText(roundedTime(at(15, 9, 12))), "15:09");
  EXPECT_EQ(minuteText(roundedTime(at(23, 59, 59, 50))), "00:00");
  EXPECT_EQ(minuteText(roundedTime(at(0, 5))), "00:05");
}

TEST(TimeText, EveryMinuteGivesEightBytes) {
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) {
      for (const bool twentyFourHour : {true, false}) {
        // At :59.50 each reading rounds into the following minute, so the loop still meets all
        // 1440 minutes of the day, with 00:00 coming from 23:59.
        const RoundedTime time = roundedTime(at(hour, minute, 59, 50));
        const ByteString text = timeText(time, twentyFourHour);
        ASSERT_EQ(text.size(), 8u) << hour << ":" << minute;
        // The colon and the minute digits must agree in both forms. The hour is left out because
        // the 12-hour form writes it differently.
        ASSERT_EQ(text.substr(2, 3), minuteText(time).substr(2)) << hour << ":" << minute;
      }
    }
  }
}

// The text starts with a space, drops the zero before the point (0.2 gives " .2") and shows
// negative zero as " 0".
TEST(NumberText, EveryQuotientOfTheScheduleIsExact) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {7, " 7"},    {11, " 11"},   {0.2, " .2"},  {11.8, " 11.8"}, {1.4, " 1.4"},
      {0, " 0"},    {-0.0, " 0"},  {10, " 10"},   {12, " 12"},     {7.2, " 7.2"},
      {0.1, " .1"}, {5.9, " 5.9"}, {2.5, " 2.5"}, {0.7, " .7"},    {99.9, " 99.9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberText(c.value), c.text) << c.value;
  }
  // Dividing by 5 or 10 leaves at most one decimal, and the largest quotient, 59 / 5 = 11.8, fills
  // the five bytes allowed.
  for (int minute = 0; minute < 60; ++minute) {
    for (int divisor : {5, 10}) {
      const ByteString text = numberText(static_cast<double>(minute) / divisor);
      EXPECT_LE(text.size(), 5u) << text;
      double back = 0;
      // Parsing starts after the leading space, which from_chars does not skip. A failed parse
      // would leave back at 0 and fail the comparison for every minute but 0.
      std::from_chars(text.data() + 1, text.data() + text.size(), back);
      EXPECT_EQ(back * divisor, minute) << text;
    }
  }
}

// Besides infinities and NaN, this covers a negative value, values needing more than one decimal
// (1/3 and 0.05) and 100.0, just above the accepted 99.9.
TEST(NumberText, ValuesNoMinuteGivesRaiseSix) {
  for (double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -7.0, 1.0 / 3, 0.05, 100.0}) {
    try {
      numberText(value);
      // Reached only when numberText returns normally; FAIL then leaves the test, so later values
      // are not tried.
      FAIL() << value;
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code(), noTextForm);
    }
  }
}

TEST(TimeText, TheWaitEndsWhereTheTextCanNextChange) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  struct Row {
    ClockReading reading;
    nanoseconds wait;
  };
  // The wait runs to :59.50, so 14:35:10 gives 49.5 seconds. The last field of a reading counts
  // nanoseconds within its hundredth, which puts 49 hundredths and 9'999'999 ns just 1 ns short of
  // the turn. From :59.50 on, the wait ends at the whole minute instead.
  const Row rows[] = {
      {at(14, 35, 0, 0), milliseconds(59'500)},
      {at(14, 35, 10, 0), milliseconds(49'500)},
      {ClockReading{14, 35, 59, 49, 9'999'999}, nanoseconds(1)},
      {at(14, 35, 59, 50), milliseconds(500)},  // the text turned; a zone may turn at :00
      {ClockReading{14, 35, 59, 99, 9'999'999}, nanoseconds(1)},
      {ClockReading{23, 59, 30, 12, 345'678}, milliseconds(29'380) - nanoseconds(345'678)},
  };
  // A clock that cannot tell what the next minute shows.
  testing::ScriptedClock clock;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.reading.second << "." << row.reading.hundredths);
    EXPECT_EQ(untilTimeTextCanChange(clock, row.reading), row.wait);
  }
}

// Where the clock can tell, a turned text waits for the next turn unless the zone's
// offset changes at the whole minute between.
TEST(TimeText, TheWaitPassesAWholeMinuteWhereNoOffsetChanges) {
  using std::chrono::milliseconds;
  using testing::minute;
  using testing::Nanos;
  testing::SimulatedMachine machine;
  const Nanos change = 1'800'000 * minute;  // a whole minute of the epoch
  // The offset jumps by 30 minutes exactly at the change, so the text there differs from the one
  // shown since :59.50.
  machine.zoneOffset = [&](Nanos utc) { return utc < change ? Nanos{0} : 30 * minute; };
  struct Row {
    Nanos utc;
    milliseconds wait;
  };
  // At :59.50 one minute earlier, the whole minute ahead brings no change, so the wait is a full
  // 60 seconds to the next turn. At :59.50 right before the change it is 500 ms, ending on the
  // change itself. Starting at :59.99 gives 10 ms to the minute plus 59.5 seconds, 59.51 in all.
  const Row rows[] = {
      {change - 2 * minute + 59'500'000'000, milliseconds(60'000)},
      {change - 2 * minute + 59'990'000'000, milliseconds(59'510)},
      {change - minute + 10'000'000'000, milliseconds(49'500)},
      {change - minute + 59'500'000'000, milliseconds(500)},  // the offset changes at :00
      {change - minute + 59'900'000'000, milliseconds(100)},
      {change, milliseconds(59'500)},
      {change + 59'600'000'000, milliseconds(59'900)},
  };
  for (const Row& row : rows) {
    // The time must be set before the call, since the reading comes from the same machine that is
    // asked about the offset.
    machine.utc = row.utc;
    EXPECT_EQ(untilTimeTextCanChange(machine, machine.now()), row.wait) << row.utc - change;
  }
}

}  // namespace
}  // namespace bbstime
