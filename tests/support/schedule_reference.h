/// The schedule as the program first decided it, kept as the reference its arithmetic
/// is tested against: the minute read back as a number, divided, written as text with a
/// mark, and looked for in a marks text. With the number-to-text kit it needs.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/errors.h"

namespace bbstime::testing {

/// A probe " kX" is found only where it starts on the blank of its own mark.
inline constexpr char fiveMinuteMarksText[] = " 0X 1X 2X 3X 4X 5X 6X 7X 8X 9X 10X 11X 12X";
inline constexpr char tenMinuteMarksText[] = " 0X 1X 2X 3X 4X 5X 6X";

/// Whether a pass goes on: "ONE" always (the flag untouched); else the first pass
/// (clearing `firstPass`), then only minutes whose quotient's text is a mark.
bool referenceScheduleAllows(const ByteString& interval, const ByteString& minuteText,
                             std::int16_t& firstPass);
/// 1-based position of the first `pattern` at or after `start` in `text`; 0 if none,
/// or when `text` is empty or `start` lies past its end; `start` for an empty
/// pattern. Raises 5 for a start below 1.
std::int16_t findText(std::int16_t start, const ByteString& text, const ByteString& pattern);
/// The first (leftPart) or last (rightPart) `count` bytes, the whole text when it is
/// shorter. Raises 5 for a negative count.
ByteString leftPart(const ByteString& text, std::int16_t count);
ByteString rightPart(const ByteString& text, std::int16_t count);
/// The decimal number at the start of `text` after blanks, tabs and line feeds; 0 when
/// it holds no digits. An exponent (E, e, D or d) counts only when digits follow it.
/// A value too large for a double gives infinity, one too small gives 0.
double numberValue(const ByteString& text);
/// " 7", " 11.8", " .05", "-2": a sign byte, then 7 significant digits at most (the
/// value cut to 18 digits, then rounded on the 8th), trailing zeros dropped. Values
/// with more than 7 digits before or after the point take the exponent form: one
/// digit, the rest after a point, then E, the sign and two or three digits
/// (" 1E+08", "-2.5E-12"). Raises 6 for a value that is not finite.
ByteString numberText(double value, SourceLocation where = SourceLocation::current());

}  // namespace bbstime::testing
