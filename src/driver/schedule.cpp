/*
 * Decides from the interval word and the minute's last two digits whether a pass may stamp; the
 * answer stays yes for the whole minute, so the caller also compares time texts.
 */
#include "driver/schedule.h"

#include "driver/program_state.h"

namespace bbstime {

namespace {

/// The minute of ":MM"; a digit missing counts as none.
int minuteOf(const ByteString& minuteText) {
  int minute = 0;
  for (std::size_t at = minuteText.size() < 2 ? 0 : minuteText.size() - 2; at < minuteText.size();
       ++at) {
    if (minuteText[at] >= '0' && minuteText[at] <= '9') minute = minute * 10 + minuteText[at] - '0';
  }
  return minute;
}

}  // namespace

int stampingMinutes(const ByteString& interval) {
  if (interval == "ONE") return 1;
  return interval == "FIVE" ? 5 : 10;
}

bool scheduleAllows(ProgramState& state) {
  const int divisor = stampingMinutes(state.settings.interval);
  if (divisor == 1) return true;
  if (state.firstPass != 0) {
    state.firstPass = 0;
    return true;
  }
  // At ":35" a step of 5 goes on (35 % 5 is 0), a step of 10 does not (35 % 10 is 5).
  return minuteOf(state.minuteText) % divisor == 0;
}

}  // namespace bbstime
