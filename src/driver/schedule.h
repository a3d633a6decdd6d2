/// The update schedule: whether a pass may go on to the change test. "ONE" every
/// minute, "FIVE" at minutes divisible by five, any other word at those divisible by
/// ten; the first decided pass always goes on.
#pragma once

#include "runtime/byte_string.h"

namespace bbstime {

struct ProgramState;

/// The minutes from one stamping to the next that `interval` asks for: 1 for "ONE", 5
/// for "FIVE", 10 for any other word.
int stampingMinutes(const ByteString& interval);
/// May clear state.firstPass (never for "ONE"); reads the interval and minuteText.
bool scheduleAllows(ProgramState& state);

}  // namespace bbstime
