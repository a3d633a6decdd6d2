/*
 * Decides by text search whether a pass goes on at a given minute: the minute is divided by the
 * spacing of the marks, numberText turns the quotient into text, and findText looks for that text
 * among the marks.
 */
#include "support/schedule_reference.h"

#include <cmath>
#include <string>

namespace bbstime::testing {

bool referenceScheduleAllows(const ByteString& interval, int minute, bool& firstPass) {
  const int markDivisor = interval == "ONE" ? 1 : interval == "FIVE" ? 5 : 10;
  if (markDivisor == 1) return true;
  const ByteString marks = markDivisor == 5 ? fiveMinuteMarksText : tenMinuteMarksText;
  // A real division: minutes off the mark give a fraction, whose text has no mark.
  const double quotient = static_cast<double>(minute) / markDivisor;
  // Minute 35 at "FIVE" gives 7 and the probe " 7X", which is found; 36 gives " 7.2X", which is
  // not. The probe is built even on a first pass, so a negative minute raises there too.
  const std::int16_t markPosition = findText(1, marks, numberText(quotient) + "X");
  if (firstPass) {
    firstPass = false;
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

ByteString numberText(double value) {
  // 11.8 becomes 118 tenths, split below into 11 and 8; the tolerance absorbs binary rounding in
  // the product.
  const double tenths = std::round(value * 10);
  if (!std::isfinite(value) || value < 0 || tenths >= 1000 ||
      std::fabs(tenths - value * 10) > 1e-6) {
    raiseError(noTextForm);
  }
  const int whole = static_cast<int>(tenths) / 10;
  const int tenth = static_cast<int>(tenths) % 10;
  ByteString out = " ";
  if (whole > 0 || tenth == 0) out += std::to_string(whole);
  if (tenth > 0) out += {'.', static_cast<char>('0' + tenth)};
  return out;
}

}  // namespace bbstime::testing
