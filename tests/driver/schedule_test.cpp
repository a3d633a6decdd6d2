/*
 * Checks how the interval and time format words become a Schedule, and how that schedule lets a
 * pass go on or holds it back. The decision uses the rounded minute and a first-pass flag that the
 * caller owns and carries from pass to pass. A reference that searches a text of marks must agree
 * with the arithmetic, so the search is tested too: its positions count from 1, and 0 means not
 * found.
 */
#include "driver/schedule.h"

#include <gtest/gtest.h>

#include <set>

#include "driver/time_text.h"
#include "support/schedule_reference.h"

namespace bbstime {
namespace {

using testing::findText;
using testing::fiveMinuteMarksText;
using testing::numberText;
using testing::tenMinuteMarksText;

Schedule scheduleFor(const ByteString& interval) {
  Settings settings;
  settings.interval = interval;
  return scheduleOf(settings);
}

RoundedTime minute(int minute) {
  return roundedTime(ClockReading{14, minute, 0, 0});
}

// The flag is put back to false for each minute, because a pending first pass would let any minute
// through. It must also come back false, whatever the decision.
std::set<int> minutesThatGoOn(const ByteString& interval) {
  std::set<int> minutes;
  for (int m = 0; m < 60; ++m) {
    bool firstPass = false;
    if (scheduleAllows(scheduleFor(interval), minute(m), firstPass)) minutes.insert(m);
    EXPECT_FALSE(firstPass);
  }
  return minutes;
}

// Every minute, every second that rounds into it, each kind of interval word, a first
// pass and the passes after it: the arithmetic decides as the marks search does.
TEST(Schedule, TheArithmeticDecidesAsTheMarksSearch) {
  for (const char* interval : {"ONE", "FIVE", "TEN", "", "five", "ONE ", "10"}) {
    const Schedule schedule = scheduleFor(interval);
    for (const bool first : {true, false}) {
      for (int m = 0; m < 60; ++m) {
        for (int second = 0; second < 60; ++second) {
          // These lie on both sides of the rounding point. 9:07:59.50 counts as minute 8, which is
          // why the reference is given time.minute and not m.
          for (const int hundredths : {0, 49, 50, 99}) {
            const RoundedTime time = roundedTime(ClockReading{9, m, second, hundredths});
            bool firstPass = first;
            bool referenceFlag = first;
            const bool expected =
                testing::referenceScheduleAllows(interval, time.minute, referenceFlag);
            // Stops at the first mismatch: the loops make 7 * 2 * 60 * 60 * 4 = 201,600 rounds,
            // and one cause could fail thousands.
            ASSERT_EQ(scheduleAllows(schedule, time, firstPass), expected)
                << '"' << interval << "\" " << m << ":" << second << "." << hundredths << " first "
                << first;
            ASSERT_EQ(firstPass, referenceFlag);
          }
        }
      }
    }
  }
}

TEST(Schedule, ProbesOfTheQuotients) {
  struct Case {
    int minute;
    int divisor;
    const char* probe;
    std::int16_t position;
  };
  const Case cases[] = {
      {0, 10, " 0X", 1},    {1, 10, " .1X", 0},  {25, 10, " 2.5X", 0}, {59, 10, " 5.9X", 0},
      {30, 10, " 3X", 10},  {50, 10, " 5X", 16}, {1, 5, " .2X", 0},    {7, 5, " 1.4X", 0},
      {59, 5, " 11.8X", 0}, {55, 5, " 11X", 35}, {5, 5, " 1X", 4},     {50, 5, " 10X", 31},
      {0, 5, " 0X", 1},     {35, 5, " 7X", 22},
  };
  for (const Case& c : cases) {
    // The leading space and the X fence the number in, so that only a whole quotient matches a
    // mark. 25 / 10 gives ` 2.5X`, found nowhere; 30 / 10 gives ` 3X`, found at 10, after three
    // marks of 3 bytes.
    const ByteString probe = numberText(static_cast<double>(c.minute) / c.divisor) + "X";
    EXPECT_EQ(probe, c.probe) << c.minute << "/" << c.divisor;
    const char* marks = c.divisor == 5 ? fiveMinuteMarksText : tenMinuteMarksText;
    EXPECT_EQ(findText(1, marks, probe), c.position) << c.probe;
  }
}

TEST(Schedule, FindTextPositions) {
  const ByteString ten = tenMinuteMarksText;
  const ByteString five = fiveMinuteMarksText;
  EXPECT_EQ(findText(1, ten, " 3X"), 10);
  EXPECT_EQ(findText(1, ten, " 3.1X"), 0);
  EXPECT_EQ(findText(1, five, " 1X"), 4);
  EXPECT_EQ(findText(5, five, " 1X"), 0);  // not inside " 11X" or " 10X"
  EXPECT_EQ(findText(1, five, " 11X"), 35);
  EXPECT_EQ(findText(2, five, " 0X"), 0);  // not inside " 10X"
  EXPECT_EQ(findText(1, five, " 12X"), 39);
  EXPECT_EQ(findText(1, five, " 12XX"), 0);  // would run past the end
  EXPECT_EQ(findText(1, ten, " 6X"), 19);
  EXPECT_EQ(findText(1, "abcabc", "bc"), 2);
  // The start moves where the search begins, but the result still counts from the first byte of
  // the text.
  EXPECT_EQ(findText(3, "abcabc", "bc"), 5);
  EXPECT_EQ(findText(5, "abcabc", "bc"), 5);
  EXPECT_EQ(findText(1, "abc", "B"), 0);
  EXPECT_EQ(findText(1, "abc", "abcd"), 0);
  // The explicit lengths keep the NUL byte, which would otherwise end the literal; the search
  // treats it like any other byte.
  EXPECT_EQ(findText(1, ByteString("a\0b", 3), ByteString("\0b", 2)), 2);
  // Empty pattern: the start; empty text or a start past the end: 0 whatever the pattern.
  EXPECT_EQ(findText(1, ten, ""), 1);
  EXPECT_EQ(findText(7, ten, ""), 7);
  // The ten-minute marks are 21 bytes long, so 21 is the last start inside the text and 22 is past
  // it.
  EXPECT_EQ(findText(21, ten, ""), 21);
  EXPECT_EQ(findText(22, ten, ""), 0);
  EXPECT_EQ(findText(22, ten, " 6X"), 0);
  EXPECT_EQ(findText(1, "", ""), 0);
  EXPECT_EQ(findText(1, "", "X"), 0);
  EXPECT_THROW(findText(0, ten, " 0X"), RaisedError);
}

TEST(Schedule, MinutesThatGoOnByIntervalWord) {
  std::set<int> every;
  for (int minute = 0; minute < 60; ++minute) every.insert(minute);
  const std::set<int> fives = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55};
  const std::set<int> tens = {0, 10, 20, 30, 40, 50};
  struct Case {
    const char* interval;
    const std::set<int>& minutes;
  };
  const Case cases[] = {
      {"ONE", every},  {"FIVE", fives}, {"TEN", tens},  {"10", tens}, {"", tens},
      {"FIVE ", tens}, {"ONE ", tens},  {"five", tens}, {"5", tens},  {" ONE", tens},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(minutesThatGoOn(c.interval), c.minutes) << '"' << c.interval << '"';
  }
}

TEST(Schedule, TheFirstDecidedPassGoesOnAndClearsTheFlag) {
  // ONE is left out because it goes on without clearing the flag.
  for (const char* interval : {"FIVE", "TEN", ""}) {
    for (int m = 0; m < 60; ++m) {
      bool firstPass = true;
      EXPECT_TRUE(scheduleAllows(scheduleFor(interval), minute(m), firstPass))
          << interval << " " << m;
      EXPECT_FALSE(firstPass);
    }
  }
  // Started at minute 07 with FIVE: on at once, then not again until minute 10.
  const Schedule five = scheduleFor("FIVE");
  // One flag runs through the four calls. The first clears it, so 7 / 5 = 1.4 and 9 / 5 = 1.8 are
  // then held back, while 10 / 5 = 2 goes on.
  bool firstPass = true;
  EXPECT_TRUE(scheduleAllows(five, minute(7), firstPass));
  EXPECT_FALSE(scheduleAllows(five, minute(7), firstPass));
  EXPECT_FALSE(scheduleAllows(five, minute(9), firstPass));
  EXPECT_TRUE(scheduleAllows(five, minute(10), firstPass));
}

TEST(Schedule, OneNeverTouchesTheFlag) {
  for (const bool flag : {false, true}) {
    bool firstPass = flag;
    EXPECT_TRUE(scheduleAllows(scheduleFor("ONE"), minute(7), firstPass));
    EXPECT_TRUE(scheduleAllows(scheduleFor("ONE"), minute(7), firstPass));
    EXPECT_EQ(firstPass, flag);
  }
}

TEST(Schedule, MinutesComeFromTheRoundedTime) {
  const Schedule five = scheduleFor("FIVE");
  // With the flag already down the minute alone decides; a first pass would go on at minute 36
  // too.
  bool firstPass = false;
  EXPECT_TRUE(scheduleAllows(five, roundedTime(ClockReading{14, 35, 0, 0}), firstPass));
  EXPECT_FALSE(scheduleAllows(five, roundedTime(ClockReading{14, 36, 0, 0}), firstPass));
  // From 59.50 the reading counts as minute 35 and goes on; a hundredth earlier it stays in 34 and
  // is held back.
  EXPECT_TRUE(scheduleAllows(five, roundedTime(ClockReading{14, 34, 59, 50}), firstPass));
  EXPECT_FALSE(scheduleAllows(five, roundedTime(ClockReading{14, 34, 59, 49}), firstPass));
}

TEST(Schedule, OnlyTheExactWordsDecide) {
  struct Case {
    const char* interval;
    const char* timeFormat;
    int minutes;
    bool twentyFourHour;
  };
  // The two words are judged apart: FIVE holds beside an empty time format. An added space or
  // lower case spoils a word, which then gives 10 minutes or no 24-hour clock.
  const Case cases[] = {
      {"ONE", "MILITARY", 1, true},   {"FIVE", "", 5, false},     {"TEN", "MILITARY ", 10, false},
      {"one", "military", 10, false}, {"", "MILITAR", 10, false}, {" FIVE", " MILITARY", 10, false},
      {"5", "24", 10, false},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.interval = c.interval;
    settings.timeFormat = c.timeFormat;
    const Schedule schedule = scheduleOf(settings);
    EXPECT_EQ(schedule.minutes, c.minutes) << '"' << c.interval << '"';
    EXPECT_EQ(schedule.twentyFourHour, c.twentyFourHour) << '"' << c.timeFormat << '"';
  }
}

}  // namespace
}  // namespace bbstime
