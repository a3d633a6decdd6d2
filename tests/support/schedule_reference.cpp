#include "support/schedule_reference.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace bbstime::testing {

namespace {

bool isDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

// The exact decimal expansion of a double has at most 767 significant digits, so this
// many make to_chars write every digit without rounding any away.
constexpr int exactDigits = 780;

struct SevenDigits {
  ByteString digits;  // 1 to 7 digits, no trailing zero
  int pointPlace;     // digits standing before the decimal point (p)
};

// The magnitude cut to 18 significant digits, then rounded to 7 on the 8th digit.
SevenDigits sevenSignificantDigits(double magnitude) {
  std::array<char, exactDigits + 16> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific, exactDigits);
  // Layout d.ddd...e±x: digits before the 'e', the decimal exponent after it.
  const char* end = result.ptr;
  const char* exponentMark = buffer.data();
  while (*exponentMark != 'e') ++exponentMark;
  int exponent = 0;
  const char* exponentStart = exponentMark + 1;
  if (*exponentStart == '+') ++exponentStart;
  std::from_chars(exponentStart, end, exponent);

  // Of the 18 digits only the first eight decide: seven kept, the eighth rounding them.
  // They stand at d.ddddddd, read in place so that a pass asks for no memory here.
  const char* const mantissa = buffer.data();
  long sevenValue = mantissa[0] - '0';
  for (int i = 2; i < 8; ++i) sevenValue = sevenValue * 10 + (mantissa[i] - '0');
  if (mantissa[8] >= '5') ++sevenValue;
  if (sevenValue == 10000000) {
    sevenValue = 1000000;
    ++exponent;
  }
  ByteString digits;
  for (long rest = sevenValue; rest > 0 || digits.empty(); rest /= 10) {
    digits.insert(digits.begin(), static_cast<char>('0' + rest % 10));
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return SevenDigits{digits, exponent + 1};
}

// d, or d.ddd, then E, the exponent's sign and at least two digits: 1E+08, 2.5E-12.
ByteString exponentLayout(const SevenDigits& seven) {
  ByteString out(1, seven.digits[0]);
  if (seven.digits.size() > 1) {
    out += '.';
    out.append(seven.digits, 1);
  }
  const int exponent = seven.pointPlace - 1;
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  char exponentDigits[8];
  const auto written =
      std::to_chars(exponentDigits, exponentDigits + sizeof exponentDigits, magnitude);
  out.append(exponentDigits, written.ptr);
  return out;
}

}  // namespace

bool referenceScheduleAllows(const ByteString& interval, const ByteString& minuteText,
                             std::int16_t& firstPass) {
  const int markDivisor = interval == "ONE" ? 1 : interval == "FIVE" ? 5 : 10;
  if (markDivisor == 1) return true;
  const ByteString marks = markDivisor == 5 ? fiveMinuteMarksText : tenMinuteMarksText;
  const auto minuteValue =
      static_cast<std::int16_t>(std::lround(numberValue(rightPart(minuteText, 2))));
  // A real division: minutes off the mark give a fraction, whose text has no mark.
  const double quotient = static_cast<double>(minuteValue) / markDivisor;
  const std::int16_t markPosition = findText(1, marks, numberText(quotient) + "X");
  if (firstPass != 0) {
    firstPass = 0;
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

ByteString leftPart(const ByteString& text, std::int16_t count) {
  if (count < 0) raiseError(error::badArgument);
  return text.substr(0, static_cast<std::size_t>(count));
}

ByteString rightPart(const ByteString& text, std::int16_t count) {
  if (count < 0) raiseError(error::badArgument);
  const std::size_t taken = std::min(text.size(), static_cast<std::size_t>(count));
  return text.substr(text.size() - taken);
}

double numberValue(const ByteString& text) {
  std::size_t at = 0;
  const std::size_t length = text.size();
  while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
  bool negative = false;
  if (at < length && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

  // Rebuilt as "0ddd.ddde±ddd" so from_chars (locale-free) reads it whatever the source.
  ByteString number = "0";
  bool anyDigit = false;
  while (at < length && isDigit(text[at])) {
    number += text[at++];
    anyDigit = true;
  }
  if (at < length && text[at] == '.') {
    number += text[at++];
    while (at < length && isDigit(text[at])) {
      number += text[at++];
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0.0;
  if (at < length && (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    std::size_t look = at + 1;
    ByteString exponent = "e";
    if (look < length && (text[look] == '+' || text[look] == '-')) exponent += text[look++];
    if (look < length && isDigit(text[look])) {
      while (look < length && isDigit(text[look])) exponent += text[look++];
      number += exponent;
    }
  }

  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large gives infinity, too small (a negative exponent) gives zero.
    const bool tiny = number.find("e-") != ByteString::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

ByteString numberText(double value, SourceLocation where) {
  if (!std::isfinite(value)) raiseError(error::noTextForm, where);
  if (value == 0.0) return " 0";
  ByteString out(1, value < 0 ? '-' : ' ');
  const SevenDigits seven = sevenSignificantDigits(std::fabs(value));
  const int n = static_cast<int>(seven.digits.size());
  const int p = seven.pointPlace;
  if (p == n) {
    out += seven.digits;
  } else if (p > n && p <= 7) {
    out += seven.digits;
    out.append(static_cast<std::size_t>(p - n), '0');
  } else if (p >= 1 && p < n) {
    out.append(seven.digits, 0, static_cast<std::size_t>(p));
    out += '.';
    out.append(seven.digits, static_cast<std::size_t>(p));
  } else if (p <= 0 && n - p <= 7) {
    out += '.';
    out.append(static_cast<std::size_t>(-p), '0');
    out += seven.digits;
  } else {
    out += exponentLayout(seven);
  }
  return out;
}

}  // namespace bbstime::testing
