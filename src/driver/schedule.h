/// The update schedule: whether a pass may go on to the change test. "ONE" every
/// minute, "FIVE" at the five-minute marks, any other word at the ten-minute marks;
/// the first decided pass always goes on.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"

namespace bbstime {

struct ProgramState;

/// What start-up puts in ProgramState's fiveMinuteMarks and tenMinuteMarks: a probe
/// " kX" is found only where it starts on the blank of its own mark.
inline constexpr char fiveMinuteMarksText[] = " 0X 1X 2X 3X 4X 5X 6X 7X 8X 9X 10X 11X 12X";
inline constexpr char tenMinuteMarksText[] = " 0X 1X 2X 3X 4X 5X 6X";

/// The minutes from one stamping to the next that `interval` asks for: 1 for "ONE", 5
/// for "FIVE", 10 for any other word.
int stampingMinutes(const ByteString& interval);
/// May clear state.firstPass; reads interval, minuteText and the marks texts.
bool scheduleAllows(ProgramState& state);
/// 1-based position of the first `pattern` at or after `start` in `text`; 0 if none,
/// or when `text` is empty or `start` lies past its end; `start` for an empty
/// pattern. Raises 5 for a start below 1.
std::int16_t findText(std::int16_t start, const ByteString& text, const ByteString& pattern);

}  // namespace bbstime
