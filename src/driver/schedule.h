/// The update schedule: whether a pass may go on to the change test. "ONE" every
/// minute, "FIVE" at the five-minute marks, any other word at the ten-minute marks;
/// the first decided pass always goes on.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"

namespace bbstime {

struct ProgramState;

/// May clear state.firstPass; reads interval, minuteText and the marks texts.
bool scheduleAllows(ProgramState& state);
/// 1-based position of the first `pattern` at or after `start` in `text`; 0 if none.
std::int16_t findText(std::int16_t start, const ByteString& text, const ByteString& pattern);

}  // namespace bbstime
