/// The schedule as the program first decided it, kept as the reference its arithmetic
/// is tested against: the minute divided, written as text with a mark, and looked for
/// in a marks text. With the number-to-text kit it needs for the minutes a pass shows.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/errors.h"

namespace bbstime::testing {

/// A probe " kX" is found only where it starts on the blank of its own mark.
inline constexpr char fiveMinuteMarksText[] = " 0X 1X 2X 3X 4X 5X 6X 7X 8X 9X 10X 11X 12X";
inline constexpr char tenMinuteMarksText[] = " 0X 1X 2X 3X 4X 5X 6X";

/// Whether a pass at `minute` (0-59) goes on: "ONE" always (the flag untouched); else
/// the first pass (clearing `firstPass`), then only minutes whose quotient's text is a
/// mark.
bool referenceScheduleAllows(const ByteString& interval, int minute, bool& firstPass);
/// 1-based position of the first `pattern` at or after `start` in `text`; 0 if none,
/// or when `text` is empty or `start` lies past its end; `start` for an empty
/// pattern. Raises 5 for a start below 1.
std::int16_t findText(std::int16_t start, const ByteString& text, const ByteString& pattern);
/// " 7", " 11.8", " .2", " 0": a quotient of the schedule (whole tenths from 0 up to
/// 99.9) with its sign byte, no leading zero and no trailing one. Raises 6 for any
/// other value, which no minute gives.
ByteString numberText(double value);
/// The code numberText raises: the number has no text form.
inline constexpr ErrorCode noTextForm = 6;

}  // namespace bbstime::testing
