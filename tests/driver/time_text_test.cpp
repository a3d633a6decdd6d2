/*
 * Checks, mostly through tables, how a clock reading becomes an eight-byte time text and a
 * three-byte minute text, how numbers turn into text and back, how text is cut, and how long a
 * wait may last before the time text can change. The time tests pass fixed readings, except one
 * that counts the reads of a scripted clock. The number tests bear on the schedule as well: a
 * minute divided by 5 or 10 has to survive the trip to text and back.
 */
#include "driver/time_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "support/fakes.h"
#include "support/schedule_reference.h"

namespace bbstime {
namespace {

using testing::leftPart;
using testing::numberText;
using testing::numberValue;
using testing::rightPart;

using testing::at;

TEST(TimeText, EveryHourInBothForms) {
  struct Row {
    int hour;
    const char* military;
    const char* twelveHour;
  };
  // The 24-hour form is padded with three spaces, so both forms have the same length. Hours 0 and
  // 12 both read 12 in the other form and differ only in AM and PM.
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
    // 12.03 seconds round down to 12, so the minute stays 07 and the rows differ by the hour
    // alone.
    const FormattedTime military = formatTimeText(at(row.hour, 7, 12, 3), "MILITARY");
    const FormattedTime twelve = formatTimeText(at(row.hour, 7, 12, 3), "");
    EXPECT_EQ(military.timeText, row.military);
    EXPECT_EQ(twelve.timeText, row.twelveHour);
    EXPECT_EQ(military.minuteText, ":07");
    EXPECT_EQ(twelve.minuteText, ":07");
  }
}

TEST(TimeText, HalfASecondRoundsUpWithTheCarries) {
  struct Case {
    ClockReading reading;
    const char* clock;
    const char* military;
    const char* twelveHour;
  };
  // The time is rounded to the nearest second before it is split into parts. 23:59:59.50 becomes
  // 24:00:00, which wraps to 00:00:00 and reads 12:00 AM, while 13:59:59.49 keeps its hour.
  // 14:34:58.50 rounds as well, but only to second 59, so its minute stays.
  const Case cases[] = {
      {at(13, 59, 59, 50), "14:00:00", "14:00   ", "02:00 PM"},
      {at(13, 59, 59, 49), "13:59:59", "13:59   ", "01:59 PM"},
      {at(23, 59, 59, 50), "00:00:00", "00:00   ", "12:00 AM"},
      {at(23, 59, 59, 99), "00:00:00", "00:00   ", "12:00 AM"},
      {at(11, 59, 59, 50), "12:00:00", "12:00   ", "12:00 PM"},
      {at(14, 34, 59, 50), "14:35:00", "14:35   ", "02:35 PM"},
      {at(14, 34, 58, 50), "14:34:59", "14:34   ", "02:34 PM"},
      {at(0, 30, 0, 0), "00:30:00", "00:30   ", "12:30 AM"},
      {at(12, 30, 0, 0), "12:30:00", "12:30   ", "12:30 PM"},
      {at(9, 5, 3, 0), "09:05:03", "09:05   ", "09:05 AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    EXPECT_EQ(clockText(c.reading), c.clock);
    EXPECT_EQ(formatTimeText(c.reading, "MILITARY").timeText, c.military);
    // The word PM does not choose the half of the day. Like other words that are not MILITARY it
    // selects the 12-hour form, and the hour decides: 9:05 still gives AM.
    EXPECT_EQ(formatTimeText(c.reading, "PM").timeText, c.twelveHour);
  }
}

TEST(TimeText, OnlyTheExactWordMilitarySelectsTheTwentyFourHourForm) {
  // The word is neither trimmed nor folded to one case: a single trailing space or lower-case
  // letters lead to the 12-hour form, and no word here raises an error.
  const char* twelveHourWords[] = {"", "MILITARY ", "military", "MILITAR", " MILITARY", "24"};
  for (const char* word : twelveHourWords) {
    SCOPED_TRACE(word);
    const FormattedTime time = formatTimeText(at(15, 9), word);
    EXPECT_EQ(time.timeText, "03:09 PM");
    EXPECT_EQ(time.timeText.size(), 8u);
    EXPECT_EQ(time.minuteText, ":09");
  }
  EXPECT_EQ(formatTimeText(at(15, 9), "MILITARY").timeText, "15:09   ");
}

TEST(TimeText, EveryMinuteGivesEightAndThreeBytes) {
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) {
      for (const char* word : {"MILITARY", "AMPM"}) {
        // Second 59.50 makes each reading carry into the next minute, so the loops also cross
        // every hour and midnight.
        const FormattedTime time = formatTimeText(at(hour, minute, 59, 50), word);
        ASSERT_EQ(time.timeText.size(), 8u) << hour << ":" << minute;
        ASSERT_EQ(time.minuteText.size(), 3u);
        // Bytes 2 to 4 are the colon and the minute digits in both forms, so the two texts must
        // agree there.
        ASSERT_EQ(time.timeText.substr(2, 3), time.minuteText);
      }
    }
  }
}

TEST(TimeText, TheClockIsReadOnceForEachText) {
  // The second reading is far from the first. A function that read the clock once for the time and
  // again for the minute would mix 13:59 with 01:02 and raise the count to 2.
  testing::ScriptedClock clock({at(13, 59, 59, 50), at(1, 2, 3, 0)});
  const FormattedTime first = formatTimeText(clock, "");
  EXPECT_EQ(clock.reads, 1);
  EXPECT_EQ(first.timeText, "02:00 PM");
  EXPECT_EQ(first.minuteText, ":00");
  EXPECT_EQ(formatTimeText(clock, "MILITARY").timeText, "01:02   ");
  EXPECT_EQ(clock.reads, 2);
}

TEST(NumberText, ValuesOfTheSystemAndAround) {
  struct Case {
    double value;
    const char* text;
  };
  // A number that is not negative has a space where the minus would stand, negative zero included.
  // No zero is written before the point, and at most seven digits are kept: 2 / 3 gives .6666667.
  const Case cases[] = {
      {7, " 7"},
      {11, " 11"},
      {0.2, " .2"},
      {0.05, " .05"},
      {11.8, " 11.8"},
      {1.4, " 1.4"},
      {0, " 0"},
      {-0.0, " 0"},
      {10, " 10"},
      {12, " 12"},
      {7.2, " 7.2"},
      {-7, "-7"},
      {-11.8, "-11.8"},
      {-0.05, "-.05"},
      {100, " 100"},
      {1234567, " 1234567"},
      {9999999, " 9999999"},
      {0.1, " .1"},
      {5.9, " 5.9"},
      {2.5, " 2.5"},
      {1.0 / 3, " .3333333"},
      {2.0 / 3, " .6666667"},
      {0.0000001, " .0000001"},
      {0.7, " .7"},
      {123.456, " 123.456"},
      {1000000, " 1000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberText(c.value), c.text) << c.value;
  }
}

TEST(NumberText, RoundsOnTheEighthDigitWithTheCarryMovingThePoint) {
  struct Case {
    double value;
    const char* text;
  };
  // The plain form holds at most seven digits on either side of the point. 9999999 stays plain
  // while 10000000 becomes 1E+07, and 0.0000001 stays plain while 0.00000001 becomes 1E-08.
  const Case cases[] = {
      {1.23456749, " 1.234567"},  // 8th digit 4: cut
      {1.23456751, " 1.234568"},  // 8th digit 5: up
      {9999999.5, " 1E+07"},      // carry out of the first digit: eight digits before the point
      {99999995, " 1E+08"},      {0.999999951, " 1"},  // the carry moves the point to p = 1
      {0.99999995, " .9999999"},  // held as 0.99999994999...: the digits of the double count
      {1.0000095, " 1.000009"},   // 1.00000949999999999|56: the cut at 18 digits keeps the 4
      {0.099999996, " .1"},      {12345678, " 1.234568E+07"},
      {10000000, " 1E+07"},      {0.00000001, " 1E-08"},
      {0.000000025, " 2.5E-08"}, {0.00000012, " 1.2E-07"},  // eight places after the point
      {-1.5e300, "-1.5E+300"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberText(c.value), c.text) << c.value;
  }
}

TEST(NumberText, EveryQuotientOfTheScheduleIsExact) {
  for (int minute = 0; minute < 60; ++minute) {
    for (int divisor : {5, 10}) {
      const ByteString text = numberText(static_cast<double>(minute) / divisor);
      const double back = numberValue(text);
      // The comparison has no tolerance: 7 / 5 is written as 1.4, and the value read back must
      // give exactly 7 when multiplied by 5.
      EXPECT_EQ(back * divisor, minute) << text;
      // The longest quotients, such as 59 / 5 = 11.8, take four characters after the leading
      // space.
      EXPECT_LE(text.size(), 5u) << text;
    }
  }
}

TEST(NumberText, NonFiniteValuesRaiseSix) {
  for (double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    try {
      // The result is dropped because only the raised error counts; a normal return reaches FAIL,
      // which ends the test.
      numberText(value);
      FAIL() << value;
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.code(), error::noTextForm);
    }
  }
}

TEST(NumberValue, ReadsTheNumberAtTheStart) {
  struct Case {
    ByteString text;
    double value;
  };
  // Reading stops at the first character that cannot continue the number, and what came before it
  // counts: 1.2.3 gives 1.2. An exponent letter, E or D in either case, is ignored unless digits
  // follow. Spaces, tabs and line feeds are skipped at the front, but a carriage return is not, so
  // a 5 after one gives 0.
  const Case cases[] = {
      {"07", 7},
      {"7", 7},
      {" 7", 7},
      {"00", 0},
      {"23", 23},
      {"", 0},
      {"X", 0},
      {"   ", 0},
      {" \t\n 42", 42},
      {"\r5", 0},
      {"-3", -3},
      {"+3", 3},
      {"- 3", 0},
      {"1.5", 1.5},
      {".25", 0.25},
      {"5.", 5},
      {".", 0},
      {"-.", 0},
      {"2E3", 2000},
      {"2e-1", 0.2},
      {"1D2", 100},
      {"1d+2", 100},
      {"3E", 3},
      {"3E+", 3},
      {"3Ex", 3},
      {"12:34", 12},
      {"1.2.3", 1.2},
      {" 11.8X", 11.8},
      {ByteString("9\0"
                  "1",
                  3),
       9},
      {"1e999", std::numeric_limits<double>::infinity()},
      {"1e-999", 0},
      {"0e999", 0},
      {"-1e999", -std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    // Infinity equals itself, so the overflowing rows can share this comparison. Too large a
    // number becomes infinite instead of raising, and 0e999 stays 0 because its digits are zero.
    EXPECT_EQ(numberValue(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(TextParts, CountsAreCutToTheText) {
  const ByteString text = "abc";
  EXPECT_EQ(leftPart(text, 5), "abc");
  EXPECT_EQ(leftPart(text, 3), "abc");
  EXPECT_EQ(leftPart(text, 2), "ab");
  EXPECT_EQ(leftPart(text, 0), "");
  EXPECT_EQ(rightPart(text, 0), "");
  EXPECT_EQ(rightPart(text, 2), "bc");
  EXPECT_EQ(rightPart(text, 3), "abc");
  EXPECT_EQ(rightPart(text, 32767), "abc");
  EXPECT_EQ(leftPart("", 2), "");
  EXPECT_EQ(rightPart("", 2), "");
  // The explicit length is needed because a plain literal would end at the zero byte; the cut
  // counts that byte like any other.
  EXPECT_EQ(rightPart(ByteString("\0z", 2), 2), ByteString("\0z", 2));
  EXPECT_EQ(text, "abc");
  // Zero is a valid count, but a negative one raises instead of being cut to zero.
  EXPECT_THROW(leftPart(text, -1), RaisedError);
  EXPECT_THROW(rightPart(text, -1), RaisedError);
}

TEST(TimeText, TheWaitEndsWhereTheTextCanNextChange) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  struct Row {
    ClockReading reading;
    nanoseconds wait;
  };
  // Before :59.50 the wait runs to that point, where rounding turns the minute: from second 10 it
  // is 59.5 - 10 = 49.5 s. From :59.50 on it runs to the full minute. The last row is 59.50 -
  // 30.12 = 29.38 s, less the 345,678 ns that the reading holds below its hundredths.
  const Row rows[] = {
      {at(14, 35, 0, 0), milliseconds(59'500)},
      {at(14, 35, 10, 0), milliseconds(49'500)},
      {ClockReading{14, 35, 59, 49, 9'999'999}, nanoseconds(1)},
      {at(14, 35, 59, 50), milliseconds(500)},  // the text turned; a zone may turn at :00
      {ClockReading{14, 35, 59, 99, 9'999'999}, nanoseconds(1)},
      {ClockReading{23, 59, 30, 12, 345'678}, milliseconds(29'380) - nanoseconds(345'678)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.reading.second << "." << row.reading.hundredths);
    EXPECT_EQ(untilTimeTextCanChange(row.reading), row.wait);
  }
}

}  // namespace
}  // namespace bbstime
