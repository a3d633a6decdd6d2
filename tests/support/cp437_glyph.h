/// The code point of a grid byte's glyph, read back from the UTF-8 the views write for it,
/// for tests that compare a view's output with what a terminal shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/console/cp437.h"

namespace bbstime::testing {

/// cp437Utf8(byte) decoded (1 to 3 bytes).
inline char32_t glyphOf(std::uint8_t byte) {
  const std::string_view utf8 = cp437Utf8(byte);
  const auto at = [&](std::size_t i) { return static_cast<char32_t>(std::uint8_t(utf8[i])); };
  if (utf8.size() == 1) return at(0);
  if (utf8.size() == 2) return (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
  return (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
}

}  // namespace bbstime::testing
