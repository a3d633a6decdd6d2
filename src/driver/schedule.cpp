#include "driver/schedule.h"

#include <cmath>

#include "driver/program.h"
#include "driver/time_text.h"

namespace bbstime {

int stampingMinutes(const ByteString& interval) {
  if (interval == "ONE") return 1;
  return interval == "FIVE" ? 5 : 10;
}

bool scheduleAllows(ProgramState& state) {
  const int markDivisor = stampingMinutes(state.settings.interval);
  if (markDivisor == 1) return true;
  const ByteString& marks = markDivisor == 5 ? state.fiveMinuteMarks : state.tenMinuteMarks;

  const auto minuteValue =
      static_cast<std::int16_t>(std::lround(numberValue(rightPart(state.minuteText, 2))));
  // A real division: minutes off the mark give a fraction, whose text has no mark.
  const double quotient = static_cast<double>(minuteValue) / markDivisor;
  const ByteString markProbe = numberText(quotient) + "X";
  const std::int16_t markPosition = findText(1, marks, markProbe);

  if (state.firstPass != 0) {
    state.firstPass = 0;
    return true;
  }
  return markPosition != 0;
}

std::int16_t findText(std::int16_t start, const ByteString& text, const ByteString& pattern) {
  if (start < 1) raiseError(error::badArgument);
  const auto from = static_cast<std::size_t>(start);
  if (text.empty() || from > text.size()) return 0;
  if (pattern.empty()) return start;
  const std::size_t found = text.find(pattern, from - 1);
  return found == ByteString::npos ? 0 : static_cast<std::int16_t>(found + 1);
}

}  // namespace bbstime
